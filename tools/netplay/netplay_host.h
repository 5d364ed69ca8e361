// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One side of an online match without a display: the game on the online
// clock (lockstep or rollback, as the match's host chose), its own player's
// keys taken from a key script as if typed at those machine times. The clock
// is virtual (it runs as fast as the peer lets it) or paced on the wall
// clock, as in a window. The frames shown go to the clock, which traces them.

#include <optional>
#include <vector>

#include "hosts/net/online_clock.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/shared/key_timeline.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace qv::netplay {

class NetplayHost : public Host, private ClockWaiter {
public:
    NetplayHost(net::OnlineClock& clock, std::vector<ScriptEvent> ownKeys);

    // The exit code a stop signal asked for, 0 for none.
    std::function<int()> StopRequested;
    // The run leaves the match with ExitTimeLimit when the clock gets here.
    MachineTime Limit = net::NeverTime;

    MachineTime Now() override { return Clock.Now(); }
    void WaitUntil(Machine& machine, MachineTime deadline) override;
    MachineTime Poll(Machine& machine) override;
    void Show(const Machine& machine) override {
        if (machine.VideoMode() == GraphicsMode) Clock.Shown();
    }

private:
    std::optional<int> StopAsked() override;
    void SleepToward(MachineTime wallEnd, std::optional<MachineTime> longest) override;
    std::uint32_t WhileHeld() override { return 5; }

    void PressDue();

    net::OnlineClock& Clock;
    std::vector<ScriptEvent> Own;
    std::size_t NextOwn = 0;
    // The script closed the window or a signal came: we leave the match.
    std::optional<int> Leaving;
};

}  // namespace qv::netplay
