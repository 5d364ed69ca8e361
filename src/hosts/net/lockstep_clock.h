#pragma once
// The machine clock of one side of an online match, for any host: machine
// time M moves only while the program waits, never past the peer's horizon,
// and delivers the match's key events when it reaches them. Paced, M follows
// the wall clock (wall = M + offset); a wait for the peer freezes M, and the
// wall time lost is then skipped (the offset moves on), so nothing is served
// in a burst afterwards. Unpaced, M runs as fast as the peer lets it.
//
// A host asks WakeAt where to sleep to, sleeps (taking its own input), then
// calls Arrive; when WakeAt has no answer the peer is behind, and the host
// calls WaitForPeer until it has one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hosts/net/session.h"
#include "platform/machine.h"

namespace qv::net {

struct Stalls {
    std::uint64_t Count = 0;
    MachineTime Longest = 0;
    MachineTime Total = 0;
};

// A wait for the peer shorter than this is the scheduler's noise, not a stall.
inline constexpr MachineTime StallThreshold = Milliseconds(1);

class LockstepClock {
public:
    LockstepClock(Session& session, bool paced);

    // The game's state digest, taken after every tick.
    std::function<std::uint64_t()> Digest;

    MachineTime Now() const { return M; }
    // Wall time since the match started.
    MachineTime Wall() const;
    bool Paced() const { return IsPaced; }
    Session& Link() { return Match; }

    // A local key, pressed or let go at wall time `wall` (a paced clock) or
    // at machine time `wall` (an unpaced one): stamped for the machine time
    // it corresponds to, plus the delay.
    void Press(MachineTime wall, bool down, PcKey key);

    // The wall time (paced) or machine time (unpaced) to sleep until on the
    // way to `deadline`; none while the peer holds the clock back.
    std::optional<MachineTime> WakeAt(MachineTime deadline);
    // Takes the clock to where the last WakeAt pointed, as far as `deadline`,
    // and hands the machine the events due there.
    void Arrive(Machine& machine, MachineTime deadline);
    // Waits up to `waitMs` for the peer's horizon; a stall is accounted and
    // skipped once it comes.
    void WaitForPeer(std::uint32_t waitMs);

    // Sends what is due, takes what arrived; called while the host sleeps.
    void Service(std::uint32_t waitMs);
    // Digests the game after each tick; call on every entry of the machine.
    void TakeTick(const Machine& machine);

    // The match's key script so far: the start line, then every key event
    // as delivered.
    const std::string& MatchScript() const { return Script; }
    const Stalls& StallsSeen() const { return Seen; }

private:
    MachineTime Target(MachineTime deadline) const;

    Session& Match;
    bool IsPaced;
    MachineTime M = 0;
    MachineTime Offset = 0;  // wall time of machine time 0
    std::chrono::steady_clock::time_point Began;
    std::optional<MachineTime> StalledSince;
    std::uint64_t LastTick = 0;
    std::string Script;
    Stalls Seen;
};

}  // namespace qv::net
