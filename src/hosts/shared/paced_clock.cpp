// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/shared/paced_clock.h"

#include <algorithm>

namespace qv {

MachineTime PacedClock::Arrive(MachineTime target, MachineTime wallNow) {
    Machine = std::max(Machine, target);
    const MachineTime late = wallNow - WallAt(Machine);
    if (late > SlipThreshold) {
        Offset += late;
        SlippedTotal += late;
    }
    return late;
}

MachineTime PacedClock::Hold(MachineTime wallNow) {
    const MachineTime late = std::max<MachineTime>(wallNow - WallAt(Machine), 0);
    Offset += late;
    SlippedTotal += late;
    return late;
}

MachineTime PacedClock::Stamp(MachineTime wallNow) {
    const MachineTime seen = std::clamp(wallNow - Offset, Machine + 1, Machine + SlipThreshold);
    LastStamp = std::max(LastStamp, seen);
    return LastStamp;
}

bool PacedClock::OutOfReach(MachineTime happened) const {
    const MachineTime at = happened - Offset;
    return at > Machine + SlipThreshold || at < Machine - SlipThreshold;
}

MachineTime PacedClock::StampKey(PcKey key, bool down, MachineTime happened) {
    const bool outOfReach = OutOfReach(happened);
    MachineTime when = Stamp(happened);
    Press& press = Presses[Index(key)];
    if (down) {
        press = {when, happened, SlippedTotal, outOfReach, true};
        return when;
    }
    if (press.Down && (press.OutOfReach || outOfReach || SlippedTotal != press.SlippedBefore)) {
        const MachineTime held = std::clamp(happened - press.Happened, ShortestKeptHold, MaxKeptHold);
        when = std::max(when, press.When + held);
        LastStamp = when;
    }
    press.Down = false;
    return when;
}

}  // namespace qv
