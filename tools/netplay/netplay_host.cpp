// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/netplay/netplay_host.h"

#include <algorithm>
#include <thread>

namespace qv::netplay {

NetplayHost::NetplayHost(net::OnlineClock& clock, std::vector<ScriptEvent> ownKeys)
    : Clock(clock), Own(std::move(ownKeys)) {}

MachineTime NetplayHost::Poll(Machine& machine) {
    Clock.Entered(machine);
    if (const auto code = StopAsked()) machine.RequestAbnormalEnd(*code);
    return Clock.Now();
}

// The script's keys are typed when the clock reaches them.
void NetplayHost::PressDue() {
    while (NextOwn < Own.size() && Own[NextOwn].When <= Clock.Now()) {
        const ScriptEvent& e = Own[NextOwn++];
        if (e.Type == ScriptEvent::Kind::Close)
            Leaving = Leaving.value_or(0);
        else
            Clock.PressAt(e.When, e.Type == ScriptEvent::Kind::KeyDown, e.Key);
    }
}

std::optional<int> NetplayHost::StopAsked() {
    if (StopRequested && !Leaving)
        if (const int code = StopRequested(); code != 0) Leaving = code;
    if (!Leaving && Clock.Now() >= Limit) Leaving = ExitTimeLimit;
    if (Leaving) Clock.PeerSession().Leave();
    return Leaving ? Leaving : Clock.Ended();
}

void NetplayHost::SleepToward(MachineTime wallEnd, std::optional<MachineTime> longest) {
    const MachineTime left = std::min(wallEnd - Clock.WallNow(), longest.value_or(wallEnd));
    if (left >= Milliseconds(2))
        Clock.Service(static_cast<std::uint32_t>(left / Milliseconds(1) - 1));
    else
        std::this_thread::sleep_for(std::chrono::nanoseconds(left));
}

void NetplayHost::WaitUntil(Machine& machine, MachineTime deadline) {
    PressDue();
    // The script's next key and the time limit are deadlines too.
    MachineTime until = std::min(deadline, Limit);
    if (NextOwn < Own.size()) until = std::min(until, Own[NextOwn].When);
    WaitOnClock(Clock, *this, machine, until);
    PressDue();
}

}  // namespace qv::netplay
