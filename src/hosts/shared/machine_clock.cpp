// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/shared/machine_clock.h"

namespace qv {

void WaitOnClock(MachineClock& clock, ClockWaiter& host, Machine& machine, MachineTime deadline) {
    if (clock.AtWait(machine)) return;
    host.WaitBegins(clock.WallAt(clock.End(deadline).value_or(clock.Now())));
    // The end moves earlier when a key event arrives during the wait.
    std::optional<MachineTime> end;
    for (;;) {
        if (clock.AtWait(machine)) return;
        if (const auto code = host.StopAsked()) return machine.RequestAbnormalEnd(*code);
        if (const auto code = clock.Ended()) return machine.RequestAbnormalEnd(*code);
        end = clock.End(deadline);
        if (!end) {
            clock.WaitHeld(host.WhileHeld());
            continue;
        }
        const MachineTime wallEnd = clock.WallAt(*end);
        if (wallEnd <= clock.WallNow()) break;
        host.SleepToward(wallEnd, clock.LongestSleep());
    }
    clock.Arrive(machine, *end);
}

}  // namespace qv
