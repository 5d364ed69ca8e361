// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine clock of one side of an online match that answers at once:
// this side's keys are stamped for the next moment of machine time (or one
// tick on, the session's input delay on a link of a few ticks' round trip)
// and the other side's are guessed to stay as they are. Machine time
// may run up to RollbackTicks ticks past the other side's horizon during play;
// the match is saved at every tick, and when the other side's keys arrive for
// a moment the machine has passed, the match is put back to the last save
// before them and played again up to the present at once, its frames not
// shown. Beyond RollbackTicks, and outside play (the title, the result screen,
// a frame that may end play), the clock waits for the other side as the
// lockstep clock does, so nothing is ever guessed where it cannot be put back.
//
// What the match confirms stays exact: the digests, the recording and the
// frame trace are of confirmed moments only (the other side's keys known up
// to them), so both sides' stay identical and equal to a replay of the
// recording. The frames actually shown, guesses included, go to a second
// trace, so corrections can be counted.
//
// It is a MachineClock: a host waits on it with WaitOnClock like on any
// other. AtWait, at a restore point with the other side's keys late, puts
// the match back and says so, and the wait ends at once at the saved moment
// (the machine looks again, the program reads its port again). While
// Replaying a host shows nothing and sleeps not at all; once the replay
// reaches the present, TakeCaughtUp says to show the screen as it stands.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "hosts/net/online_clock.h"
#include "hosts/net/session.h"
#include "hosts/shared/machine_clock.h"
#include "hosts/shared/paced_clock.h"
#include "platform/machine.h"

namespace qv::net {

class RollbackClock final : public OnlineClock {
public:
    // Paced, machine time 0 falls at the wall's present; unpaced, the clock
    // runs as fast as the other side lets it. A host sleeps no longer than
    // `longestSleep` at a time, so the other side hears from this one on time.
    RollbackClock(Session& session, bool paced, WallSource wall, MachineTime longestSleep);

    MachineTime Now() const override { return Replay ? ReplayNow : LiveNow(); }
    MachineTime WallNow() const override { return Wall(); }
    // While replaying, and unpaced, every machine time is due at once.
    MachineTime WallAt(MachineTime when) const override;
    Session& PeerSession() override { return Peer; }

    // Either key set drives this side's own car.
    std::optional<PcKey> OwnKey(PcKey key) const override { return net::OwnKey(Peer.Local(), key); }
    // A key of the local player, seen now: it acts at the next moment of
    // machine time; false for a key the player may not press. A close ends
    // the match here.
    bool Press(const ScriptEvent& event, MachineTime happened) override;
    // A key pressed at machine time `when` (a key script's), or at the next
    // moment if that has passed.
    bool PressAt(MachineTime when, bool down, PcKey key) override;
    // This side's keys act `ticks` after they are pressed in play too, the
    // other side hearing of them that much sooner: the session's input
    // delay, or another to measure. Never more than the lockstep's delay,
    // which bounds how far ahead the other side takes our promises.
    void DelayOwnKeys(std::uint8_t ticks) { OwnDelay = std::min(TicksTime(ticks), Peer.Steps().Delay()); }

    // Digests the game after each tick.
    void Entered(const Machine& machine) override;
    // Saves the match once a tick at its restore point, or puts it back when
    // the other side's keys came late: true then.
    bool AtWait(Machine& machine) override;
    bool Replaying() const override { return Replay; }
    std::optional<MachineTime> End(MachineTime deadline) override;
    void WaitHeld(std::uint32_t waitMs) override;
    void Arrive(Machine& machine, MachineTime end) override;
    std::optional<int> Ended() const override;
    std::optional<MachineTime> LongestSleep() const override { return Step; }

    void Service(std::uint32_t waitMs) override;
    // Also while replaying: the frames played again become the confirmed ones.
    void Shown() override;
    bool TakeCaughtUp() override;
    // Both sides' events are known up to the other side's horizon, and ours
    // from the next moment on are still to come.
    MachineTime RecordedBefore() const override { return std::min(PeerHorizon(), LiveNow() + 1); }

    const std::string& MatchScript() const override { return Script; }
    const Stalls& StallsSeen() const override { return Seen; }
    Corrections CorrectionsMade() const override { return Made; }

private:
    struct Saved {
        MachineTime When = 0;
        std::uint64_t LastTick = 0;
        std::uint64_t Frames = 0;
        std::size_t Slot = 0;
    };
    struct PendingDigest {
        std::uint64_t Tick;
        MachineTime When;
        std::uint64_t Hash;
    };
    struct PendingFrame {
        std::uint64_t Frame;
        MachineTime When;
        std::string Text;
    };

    MachineTime LiveNow() const { return Paced ? Pace.Now() : Virtual; }
    // The other side's events before this are all known.
    MachineTime PeerHorizon() const { return Peer.Steps().Bound() + 1; }
    // Takes the events the lockstep holds into the match's history.
    void Drain();
    void SendDue();
    void SaveHere();
    void Confirm();
    bool MayGuess(MachineTime deadline) const;

    Session& Peer;
    bool Paced;
    WallSource Wall;
    MachineTime Step;
    bool Closed = false;
    PacedClock Pace;
    MachineTime Virtual = 0;

    // Every key event of both players not yet both confirmed and older than
    // every save, in the match's order; those up to Delivered are the
    // machine's in the present timeline.
    std::deque<TimedKey> History;
    std::size_t Recorded = 0;  // the first events of History already recorded
    MachineTime Delivered = -1;
    std::optional<MachineTime> LateFrom;

    std::deque<Saved> Saves;  // oldest first
    std::uint64_t LastTick = 0;
    std::uint64_t Frames = 0;
    std::deque<PendingDigest> Digests;
    std::uint64_t DigestedTick = 0;
    std::deque<PendingFrame> FrameLines;
    std::uint64_t ConfirmedFrames = 0;

    bool Replay = false;
    MachineTime ReplayNow = 0;
    MachineTime ReplayEnd = 0;
    bool CaughtUp = false;
    std::optional<std::string> ReplayShown;  // the line of the last frame a replay showed
    std::optional<MachineTime> LastDeadline;
    bool GuessingNow = false;
    MachineTime Promised = 0;  // our horizon: none of our events before it
    MachineTime OwnDelay = 0;

    std::string Script;
    Stalls Seen;
    Corrections Made;
};

}  // namespace qv::net
