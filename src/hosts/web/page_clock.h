#pragma once
// The machine's clock on a web page: the page's own clock, less every
// stretch in which the page did not run. A hidden tab gets its timers slowed
// to one a second or less; when it comes back, the machine carries on where
// it stopped instead of racing through the lost ticks to catch up.

#include "platform/machine_types.h"

namespace qv {

class PageClock {
public:
    // Longer than any wait the host makes between two readings (it sleeps in
    // slices of at most MaxSleep), shorter than anything a player would miss.
    static constexpr MachineTime LongestStep = Milliseconds(250);
    static constexpr MachineTime MaxSleep = Milliseconds(100);
    static_assert(MaxSleep * 2 < LongestStep, "a late wake-up from a sleep must not count as lost time");

    explicit PageClock(MachineTime pageNow) : Start(pageNow), Last(pageNow) {}

    // Machine time at page time `pageNow`; page times must be read in order.
    MachineTime At(MachineTime pageNow) {
        const MachineTime step = pageNow - Last;
        // A step back (a clock that is not monotonic) is dropped as well, so
        // machine time never runs backwards.
        if (step > LongestStep || step < 0) Skipped += step;
        Last = pageNow;
        return pageNow - Start - Skipped;
    }

    MachineTime SkippedTime() const { return Skipped; }

private:
    MachineTime Start;
    MachineTime Last;
    MachineTime Skipped = 0;
};

}  // namespace qv
