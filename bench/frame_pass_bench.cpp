// SPDX-License-Identifier: GPL-2.0-or-later
// One pass of the frame loop on a mid-game state, beside the two plain block
// copies that every pass must make in any case: the arena into the back
// buffer and the back buffer to the screen.

#include <benchmark/benchmark.h>

#include "flow/program.h"
#include "frame_floor.h"
#include "mid_game.h"
#include "platform/machine.h"
#include "records/game_state.h"

namespace {

void FramePass(benchmark::State& state) {
    qv::bench::MidGame game;
    if (!game.Drift.empty()) {
        state.SkipWithError(game.Drift.c_str());
        return;
    }
    for (auto _ : state) {
        qv::RunFrame(game.G);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * qv::bench::FrameFloorBytes);
    state.counters["units"] = 1;
}
BENCHMARK(FramePass);

void FramePassFloor(benchmark::State& state) {
    qv::bench::FrameFloor floor;
    for (auto _ : state) floor.Pass();
    state.SetBytesProcessed(state.iterations() * qv::bench::FrameFloorBytes);
    state.counters["units"] = 1;
}
BENCHMARK(FramePassFloor);

}  // namespace
