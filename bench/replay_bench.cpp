// SPDX-License-Identifier: GPL-2.0-or-later
// A whole game on the scripted machine, from start-up to the exit, with no
// frames recorded and nobody watching them, beside its floor: the two block
// copies of a frame (bench/frame_floor.h) as many times as the game shows a
// frame. Their ratio is the cost of a replayed frame over the bytes it must
// move; the game's speed is also given in virtual seconds per wall second.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "flow/program.h"
#include "frame_floor.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/machine.h"
#include "records/game.h"
#include "turning_script.h"

namespace {

using qv::bench::TurningEscAt;

struct Run {
    int ExitCode = 0;
    qv::MachineTime End = 0;
    std::uint64_t Frames = 0;
    bool BothCarsLeft = false;
};

Run Replay(const std::vector<qv::ScriptEvent>& events) {
    qv::ScriptedHost host(events);
    host.StopAt(qv::bench::TurningStopAt);
    qv::Machine pc(host);
    qv::Game game(pc);
    const int exitCode = qv::RunGame(game);
    const auto& players = game.State.Players;
    return {exitCode, host.Now(), host.FramesShown(), players[0].Energy != 0 && players[1].Energy != 0};
}

// The frames one whole game shows, for the floor's count of passes.
std::uint64_t FramesOfOneGame() {
    static const std::uint64_t frames = Replay(qv::bench::TurningScript()).Frames;
    return frames;
}

void WholeReplay(benchmark::State& state) {
    const std::vector<qv::ScriptEvent> events = qv::bench::TurningScript();
    Run run;
    for (auto _ : state) {
        run = Replay(events);
        if (run.ExitCode != 0) {
            state.SkipWithError("the replay did not end with exit code 0");
            break;
        }
        if (run.End < TurningEscAt || !run.BothCarsLeft) {
            state.SkipWithError("a car ran out of energy before Esc: the script needs retuning");
            break;
        }
        benchmark::DoNotOptimize(run.Frames);
    }
    state.counters["virtual_seconds"] = static_cast<double>(run.End) / 1e9;
    state.counters["units"] = static_cast<double>(run.Frames);
}
BENCHMARK(WholeReplay)->Name("Replay")->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeReplayFloor(benchmark::State& state) {
    const std::uint64_t frames = FramesOfOneGame();
    qv::bench::FrameFloor floor;
    for (auto _ : state)
        for (std::uint64_t i = 0; i < frames; ++i) floor.Pass();
    state.counters["units"] = static_cast<double>(frames);
}
BENCHMARK(WholeReplayFloor)->Name("ReplayFloor")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
