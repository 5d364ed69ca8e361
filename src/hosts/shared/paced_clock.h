// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Machine time for a host on the wall clock: it moves only while the program
// waits, so the program computes in no machine time, as on the scripted host,
// and a run is a pure function of its key events' machine times.
//
// A wait for machine time T ends at the wall moment T + offset. A wait that
// ends more than SlipThreshold late (a stopped process, a suspended laptop,
// a stall) moves the offset by its lateness: the missed time is skipped
// rather than served back to back, so at most one tick is due on waking.
// Smaller lateness leaves the offset, so rates stay exact on average.

#include <array>

#include "platform/machine_types.h"
#include "platform/retrace_clock.h"
#include "platform/timer_clock.h"

namespace qv {

class PacedClock {
public:
    // Three refreshes: more than any ordinary wake-up is late by, less than
    // a player notices.
    static constexpr MachineTime SlipThreshold = 3 * RetraceClock::PeriodNumerator / RetraceClock::PeriodDenominator;

    // Machine time 0 falls at wall time `wallStart`.
    explicit PacedClock(MachineTime wallStart = 0) : Offset(wallStart) {}

    MachineTime Now() const { return Machine; }
    // The wall moment of machine time `machine`.
    MachineTime WallAt(MachineTime machine) const { return machine + Offset; }

    // A wait for machine time `target` ended at wall time `wallNow`: machine
    // time becomes `target` (it never goes back), and lateness beyond the
    // threshold is slipped. Returns the lateness.
    MachineTime Arrive(MachineTime target, MachineTime wallNow);

    // Machine time stood still while the host waited on something other
    // than time (the other machine of an online match): the wall time past
    // the present's moment is skipped, however short, so nothing is served
    // in a burst afterwards. Returns the time skipped.
    MachineTime Hold(MachineTime wallNow);

    // The machine time of a live event seen at wall time `wallNow`: after the
    // present machine time, so it is handed over at the next wait and never
    // in the middle of a computation; in order with the stamps before it;
    // and no further ahead than a slip, so an event seen while the host was
    // stopped is not put off by the time the host then skips.
    MachineTime Stamp(MachineTime wallNow);

    // The machine time of a key going down or up at wall time `happened`
    // (when the player pressed it, which may be long before the host saw
    // it): as Stamp, and a press the clock stood still or skipped time
    // during (a stall, a wait for the other side of a match) keeps the
    // length it was held for, up to MaxKeptHold, and at least a tick, so
    // that the game sees it once. The press then ends that much later than
    // the present says, and every event after it waits for it: the order
    // of the presses is kept too.
    MachineTime StampKey(PcKey key, bool down, MachineTime happened);
    static constexpr MachineTime MaxKeptHold = Seconds(2);
    // A tick of the game's timer (divisor 34090): it looks at its keys once a tick.
    static constexpr MachineTime ShortestKeptHold = 34090LL * 1'000'000'000LL / TimerInputHz;

    // The wall time skipped so far.
    MachineTime Slipped() const { return SlippedTotal; }

private:
    // A key held now: its stamp, the wall moment it went down, the time
    // skipped before it, and whether its moment was out of reach then.
    struct Press {
        MachineTime When = 0;
        MachineTime Happened = 0;
        MachineTime SlippedBefore = 0;
        bool OutOfReach = false;
        bool Down = false;
    };
    // Make codes are below 80h; the prefixed keys and Pause are keys of their own.
    static constexpr std::size_t Index(PcKey key) {
        return (key.Code & 0x7FU) + (key.Extended ? 0x80U : 0U) + (key.Pause ? 0x100U : 0U);
    }
    // Whether wall time `happened` falls further than a slip from the
    // machine's present: the machine stood still or skipped time since.
    bool OutOfReach(MachineTime happened) const;

    std::array<Press, 0x180> Presses{};
    MachineTime Machine = 0;
    MachineTime Offset;
    MachineTime LastStamp = 0;
    MachineTime SlippedTotal = 0;
};

}  // namespace qv
