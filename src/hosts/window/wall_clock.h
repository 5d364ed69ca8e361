#pragma once
// The wall clock as machine time, and the last stretch of a wait: a timer
// sleep to just short of the deadline, then a short spin for the rest, so a
// deadline is met to a few microseconds without burning a core.

#include <ctime>

#include "platform/machine_types.h"

namespace qv {

class WallClock {
public:
    // How long before a deadline the sleep ends and the spin begins: a few
    // times what a timer wake-up with no slack is late by on an idle desktop.
    static constexpr MachineTime SpinWindow = 100'000;

    WallClock();
    MachineTime Now() const;
    // Returns at `deadline` (at once if it has passed); input is not looked at.
    void FinishWait(MachineTime deadline) const;

private:
    timespec Start{};
};

}  // namespace qv
