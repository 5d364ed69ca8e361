// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine clock of one side of an online match, for any host: machine
// time moves only while the program waits, never past the peer's horizon,
// and the match's key events are delivered when it reaches them. Paced, it
// is the window's paced clock (wall = machine time + offset); a wait for the
// peer holds machine time still, and the wall time lost is then skipped, so
// nothing is served in a burst afterwards. Unpaced, it runs as fast as the
// peer lets it.
//
// Every tick it plays is final: the digests, the recording and a host's
// trace see the match as the peer's do.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hosts/net/online_clock.h"
#include "hosts/net/session.h"
#include "hosts/shared/key_timeline.h"
#include "hosts/shared/machine_clock.h"
#include "hosts/shared/paced_clock.h"
#include "platform/machine.h"

namespace qv::net {

class LockstepClock final : public OnlineClock {
public:
    // Paced, machine time 0 falls at the wall's present; unpaced, the clock
    // runs as fast as the peer lets it. A host sleeps no longer than
    // `longestSleep` at a time, so the peer hears from this side on time.
    LockstepClock(Session& session, bool paced, WallSource wall, MachineTime longestSleep);

    MachineTime Now() const override { return Paced ? Pace.Now() : Virtual; }
    MachineTime WallNow() const override { return Wall(); }
    // Unpaced, every machine time is due at once.
    MachineTime WallAt(MachineTime when) const override { return Paced ? Pace.WallAt(when) : Wall(); }
    Session& PeerSession() override { return Peer; }

    // Either key set drives this side's own car.
    std::optional<PcKey> OwnKey(PcKey key) const override { return net::OwnKey(Peer.Local(), key); }
    // A key of the local player, seen now: stamped in machine time, plus the
    // delay; false for a key the player may not press. A close is this
    // side's alone: the match ends here at once, and the peer hears of it.
    bool Press(const ScriptEvent& event, MachineTime happened) override;
    // A key pressed at `when`: it acts at `when` plus the delay.
    bool PressAt(MachineTime when, bool down, PcKey key) override { return Peer.Steps().Press(when, down, key); }

    // Digests the game after each tick.
    void Entered(const Machine& machine) override;
    // Sends what is due and takes what arrived, then says where a wait for
    // `deadline` may end; none while the peer holds the clock back.
    std::optional<MachineTime> End(MachineTime deadline) override;
    // Waits up to `waitMs` for the peer's horizon; once it comes, a paced
    // clock skips the time it stood still, counted as a stall.
    void WaitHeld(std::uint32_t waitMs) override;
    void Arrive(Machine& machine, MachineTime end) override;
    std::optional<int> Ended() const override;
    std::optional<MachineTime> LongestSleep() const override { return Step; }

    void Service(std::uint32_t waitMs) override;
    // Its line goes to both traces: every frame shown is final.
    void Shown() override;

    const std::string& MatchScript() const override { return Script; }
    const Stalls& StallsSeen() const override { return Seen; }

private:
    Session& Peer;
    bool Paced;
    WallSource Wall;
    MachineTime Step;
    bool Closed = false;
    PacedClock Pace;
    MachineTime Virtual = 0;
    std::uint64_t LastTick = 0;
    std::uint64_t Frames = 0;
    std::string Script;
    Stalls Seen;
};

}  // namespace qv::net
