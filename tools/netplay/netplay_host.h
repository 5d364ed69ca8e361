#pragma once
// One side of an online match without a display: the game on a machine whose
// clock waits for the peer's horizons, its own player's keys taken from a
// key script as if typed at those machine times. The clock is virtual (it
// runs as fast as the peer lets it) or paced on the wall clock, where a wait
// for the peer is a stall: machine time stands still, and the time lost is
// skipped, never served in a burst.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/net/session.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace qv::netplay {

struct Stalls {
    std::uint64_t Count = 0;
    MachineTime Longest = 0;
    MachineTime Total = 0;
};

// A wait for the peer shorter than this is the scheduler's noise, not a stall.
inline constexpr MachineTime StallThreshold = Milliseconds(1);

class NetplayHost : public Host {
public:
    NetplayHost(net::Session& session, std::vector<ScriptEvent> ownKeys, bool paced);

    // The game's state digest, taken after every tick.
    std::function<std::uint64_t()> Digest;
    // Called whenever a frame becomes visible.
    std::function<void(const Machine&, MachineTime)> OnShow;
    // The exit code a stop signal asked for, 0 for none.
    std::function<int()> StopRequested;
    // The run leaves the match with ExitTimeLimit when the clock gets here.
    MachineTime Limit = net::NeverTime;

    MachineTime Now() override { return Clock; }
    void WaitUntil(Machine& machine, MachineTime deadline) override;
    MachineTime Poll(Machine& machine) override;
    void Show(const Machine& machine) override {
        if (OnShow) OnShow(machine, Clock);
    }

    // The match's key script so far: the start line, then every key event
    // as delivered.
    const std::string& MatchScript() const { return Script; }
    const Stalls& StallsSeen() const { return Seen; }
    // Wall time since the match started.
    MachineTime WallElapsed() const;

private:
    MachineTime Wall() const;
    void TakeTick(Machine& machine);
    void PressDue();
    bool EndIfOver(Machine& machine);
    void SleepUntil(MachineTime wall);
    void WaitForPeer();

    net::Session& Link;
    std::vector<ScriptEvent> Own;
    std::size_t NextOwn = 0;
    // The script closed the window: we leave the match, with this code.
    std::optional<int> Leaving;
    bool Paced;
    MachineTime Clock = 0;
    // Wall time of machine time 0; moves on by every stall.
    MachineTime Offset = 0;
    std::chrono::steady_clock::time_point Began;
    std::uint64_t LastTick = 0;
    std::string Script;
    Stalls Seen;
};

}  // namespace qv::netplay
