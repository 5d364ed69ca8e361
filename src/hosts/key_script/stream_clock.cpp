// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/key_script/stream_clock.h"

#include <algorithm>

namespace qv {
namespace {

// The exit code of a stream that cannot be played on, as of a bad script.
constexpr int ExitBadStream = 2;

}  // namespace

bool StreamClock::Press(const ScriptEvent& event, MachineTime happened) {
    if (event.Type != ScriptEvent::Kind::Close) return false;
    ScriptEvent stamped = event;
    stamped.When = Pace.Stamp(happened);
    Timeline.Add(stamped);
    CloseAsked = true;
    return true;
}

void StreamClock::Take(std::uint32_t waitMs) {
    Stream.Pump(waitMs);
    for (const ScriptEvent& event : Stream.Reader().TakeEvents()) Timeline.Add(event);
}

bool StreamClock::Over() const { return CloseAsked || Stream.Closed() || Stream.Reader().Script().End.has_value(); }

std::optional<MachineTime> StreamClock::CutAt() const {
    if (!Stream.Closed() || Stream.Reader().Script().End) return std::nullopt;
    return Stream.Reader().Known().value_or(0);
}

void StreamClock::PlayOn() {
    Held = false;
    Started = true;
    Pace.Hold(Wall());
}

void StreamClock::Pursue() {
    const auto known = Stream.Reader().Known();
    if (!Behind) {
        Behind = !CloseAsked && known && *known - Now() > FarBehind;
        return;
    }
    if (CloseAsked || !known || *known - Now() <= Cushion) {
        Behind = false;
        // Paced on from the present: the machine time played ahead of the
        // wall is not waited for.
        const MachineTime now = Pace.Now();
        Pace = PacedClock(Wall() - now);
        Pace.Arrive(now, Wall());
    }
}

std::optional<MachineTime> StreamClock::End(MachineTime deadline) {
    Take(0);
    if (Held && Over()) PlayOn();
    if (Held) return std::nullopt;
    Pursue();
    MachineTime end = Timeline.WaitEnd(deadline);
    if (const auto cut = CutAt(); cut && !CloseAsked) end = std::min(end, std::max(*cut, Now()));
    if (Over()) return end;
    // Events of the horizon's own time may still come: it is not reached.
    const auto known = Stream.Reader().Known();
    if (known && end < *known) return end;
    Held = true;
    return std::nullopt;
}

void StreamClock::WaitHeld(std::uint32_t waitMs) {
    Take(waitMs);
    const auto known = Stream.Reader().Known();
    if (Over() || (known && *known >= Now() + Cushion)) PlayOn();
}

void StreamClock::Arrive(Machine& machine, MachineTime end) {
    Pace.Arrive(end, Wall());
    Timeline.Deliver(machine, Pace.Now());
}

std::optional<int> StreamClock::Ended() const {
    if (Stream.Problem()) return ExitBadStream;
    return std::nullopt;
}

}  // namespace qv
