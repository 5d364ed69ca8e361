// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs the whole program on a scripted machine.

#include <cstdint>
#include <vector>

#include "flow/program.h"
#include "hosts/key_script/key_names.h"
#include "support/game_rig.h"

namespace qv::test {

struct GameRun : GameRig {
    using GameRig::GameRig;
    int ExitCode = -1;
    int Run() { return ExitCode = RunGame(G); }
    // Bytes written to the timer's ports, in order.
    std::vector<std::uint8_t> TimerWrites() const;
};

}  // namespace qv::test
