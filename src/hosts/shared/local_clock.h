// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The clock of a machine played alone: machine time paced on the host's wall
// clock (PacedClock), the keys in a timeline, each live one stamped when it
// is seen and recorded then, since nothing can change its place after. A
// script watched takes the keyboard's place: the keys are then ignored, and
// only a close still joins the timeline.

#include <vector>

#include "hosts/shared/key_timeline.h"
#include "hosts/shared/machine_clock.h"
#include "hosts/shared/paced_clock.h"

namespace qv {

class LocalClock final : public MachineClock {
public:
    // Machine time 0 falls at the wall's present.
    explicit LocalClock(WallSource wall) : Wall(std::move(wall)), Pace(Wall()) {}

    // Plays `events` instead of the keyboard.
    void Watch(std::vector<ScriptEvent> events);
    // Whether events wait in the timeline.
    bool Pending() const { return Timeline.Pending(); }

    MachineTime Now() const override { return Pace.Now(); }
    MachineTime WallNow() const override { return Wall(); }
    MachineTime WallAt(MachineTime when) const override { return Pace.WallAt(when); }
    bool Press(const ScriptEvent& event, MachineTime happened) override;
    std::optional<MachineTime> End(MachineTime deadline) override { return Timeline.WaitEnd(deadline); }
    void Arrive(Machine& machine, MachineTime end) override;

private:
    WallSource Wall;
    PacedClock Pace;
    KeyTimeline Timeline;
    bool Watching = false;
};

}  // namespace qv
