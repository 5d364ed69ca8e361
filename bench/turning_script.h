// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The benchmarks' whole game: ten minutes of play in which both cars keep
// turning, then the result screen and the exit. The replay benchmark runs it
// in the program; bench/run writes it as a key script for the replay tool.

#include <vector>

#include "hosts/shared/key_timeline.h"

namespace qv::bench {

inline constexpr MachineTime TurningEscAt = Seconds(600);
// A script that went wrong still ends here.
inline constexpr MachineTime TurningStopAt = TurningEscAt + Seconds(30);

// In order of time, events of one time in the order they were made.
std::vector<ScriptEvent> TurningScript();

}  // namespace qv::bench
