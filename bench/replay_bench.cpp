// SPDX-License-Identifier: GPL-2.0-or-later
// A whole game on the scripted machine, from start-up to the exit, with no
// frames recorded and nobody watching them: virtual seconds of play per wall
// second. The floor is real time itself, one virtual second per second.

#include <benchmark/benchmark.h>

#include "flow/program.h"
#include "hosts/key_script/key_names.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/machine.h"
#include "records/game.h"

namespace {

using qv::Milliseconds;
using qv::Seconds;

constexpr qv::MachineTime EscAt = Seconds(600);

// Ten minutes of play in which both cars keep turning: each second each car
// turns for 600 ms, then drives forward and back by the same short time, so
// it stays near its start without touching a barrier before Esc ends play;
// two keys then see the result screen and the exit through.
void WriteScript(qv::ScriptedHost& host) {
    namespace K = qv::Keys;
    host.TapAt(Milliseconds(100), K::Space);
    for (int s = 1; s < EscAt / Seconds(1); ++s) {
        const qv::MachineTime t = Seconds(s);
        host.TapAt(t, K::Right, Milliseconds(600));
        host.TapAt(t + Milliseconds(650), K::Up, Milliseconds(100));
        host.TapAt(t + Milliseconds(800), K::Down, Milliseconds(100));
        host.TapAt(t, K::A, Milliseconds(600));
        host.TapAt(t + Milliseconds(650), K::H, Milliseconds(100));
        host.TapAt(t + Milliseconds(800), K::J, Milliseconds(100));
    }
    host.TapAt(EscAt, K::Esc);
    host.TapAt(EscAt + Seconds(1), K::Enter);
    host.TapAt(EscAt + Seconds(2), K::Enter);
    host.StopAt(EscAt + Seconds(30));  // a script that went wrong still ends
}

void Replay(benchmark::State& state) {
    qv::ScriptedHost scripted;
    WriteScript(scripted);
    double virtualSeconds = 0;
    for (auto _ : state) {
        qv::ScriptedHost host = scripted;  // a fresh copy of the script, clock at 0
        qv::Machine pc(host);
        qv::Game game(pc);
        const int exitCode = qv::RunGame(game);
        if (exitCode != 0) {
            state.SkipWithError("the replay did not end with exit code 0");
            break;
        }
        if (host.Now() < EscAt || game.State.Players[0].Energy == 0 || game.State.Players[1].Energy == 0) {
            state.SkipWithError("a car ran out of energy before Esc: the script needs retuning");
            break;
        }
        virtualSeconds = static_cast<double>(host.Now()) / 1e9;
        benchmark::DoNotOptimize(host.FramesShown());
    }
    state.counters["virtual_seconds"] = virtualSeconds;
}
BENCHMARK(Replay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
