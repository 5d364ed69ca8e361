// SPDX-License-Identifier: GPL-2.0-or-later
// Prints the benchmarks' whole game as a key script, for the replay tool.

#include <iostream>

#include "hosts/key_script/key_script.h"
#include "turning_script.h"

int main() {
    std::cout << "# Ten minutes of both cars turning, then the result screen and the exit.\n";
    for (const qv::ScriptEvent& event : qv::bench::TurningScript()) std::cout << qv::EventLine(event);
    std::cout.flush();
    return std::cout ? 0 : 1;
}
