// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/shared/local_clock.h"

namespace qv {

void LocalClock::Watch(std::vector<ScriptEvent> events) {
    Timeline = KeyTimeline(std::move(events));
    Watching = true;
}

bool LocalClock::Press(const ScriptEvent& event, MachineTime happened) {
    // While a script plays, the players only watch; closing the window ends
    // a watch as well.
    if (Watching && event.Type != ScriptEvent::Kind::Close) return false;
    ScriptEvent stamped = event;
    const bool key = event.Type == ScriptEvent::Kind::KeyDown || event.Type == ScriptEvent::Kind::KeyUp;
    stamped.When = key ? Pace.StampKey(event.Key, event.Type == ScriptEvent::Kind::KeyDown, happened)
                       : Pace.Stamp(happened);
    if (OnRecorded) OnRecorded(stamped);
    Timeline.Add(stamped);
    return true;
}

void LocalClock::Arrive(Machine& machine, MachineTime end) {
    Pace.Arrive(end, Wall());
    Timeline.Deliver(machine, Pace.Now());
}

}  // namespace qv
