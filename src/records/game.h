// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game's whole context: the machine it runs on, the shared state, the key
// table and the handlers it replaced. The interrupt handlers reach it through
// their vector's context.

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine.h"
#include "records/game_state.h"
#include "records/key_table.h"

namespace qv {

// Where the program is in its run; tools and tests read it.
enum class Stage { Starting, Title, Preparing, Playing, Result, SecondKey, Restoring, Ended };

// A car as the frame loop last drew it. Ticks may move and turn the car
// between its drawing and the frame's showing; tools that report what a
// frame shows read this.
struct DrawnCar {
    std::uint16_t X = 0;
    std::uint16_t Y = 0;
    std::uint8_t Heading = 0;
    friend bool operator==(const DrawnCar&, const DrawnCar&) = default;
};

struct Game {
    explicit Game(Machine& pc) : Pc(pc) {}
    Machine& Pc;
    GameState State;
    KeyTable Keys{};
    InterruptHandler PreviousTimerHandler;
    InterruptHandler PreviousKeyboardHandler;
    Stage Progress = Stage::Starting;
    std::array<DrawnCar, 2> Drawn{};
    // The sheet as decoding leaves a fresh surface, from a caller that runs
    // the game many times and decoded it once: start-up copies it rather than
    // decode the same bytes again. Empty: start-up decodes.
    std::span<const std::uint8_t> DecodedSheet;
};

}  // namespace qv
