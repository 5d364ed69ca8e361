// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The floor of a frame: the two plain block copies that every frame must
// make in any case, the arena into the back buffer and the back buffer to
// the screen (120320 bytes).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/vga.h"
#include "records/game_state.h"

namespace qv::bench {

inline constexpr std::size_t FrameFloorBytes = ArenaSurfaceBytes + BackBufferBytes;

struct FrameFloor {
    std::vector<std::uint8_t> Arena = std::vector<std::uint8_t>(ArenaSurfaceBytes, 0x64);
    std::vector<std::uint8_t> Back = std::vector<std::uint8_t>(BackBufferBytes, 0);
    std::vector<std::uint8_t> Screen = std::vector<std::uint8_t>(VideoMemorySize, 0);

    void Pass() {
        benchmark::DoNotOptimize(Arena.data());
        benchmark::DoNotOptimize(Back.data());
        benchmark::DoNotOptimize(Screen.data());
        std::memcpy(Back.data(), Arena.data(), Arena.size());
        benchmark::ClobberMemory();
        std::memcpy(Screen.data(), Back.data(), Back.size());
        benchmark::ClobberMemory();
    }
};

}  // namespace qv::bench
