// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine clock of one side of an online match, whichever the match's
// Start names: the lockstep clock (lockstep_clock.h), on which every tick
// played is final, or the rollback clock (rollback_clock.h), which plays its
// own player's keys at once and guesses the other's. A host, the tool and
// the page ask the same of either; the program that joins the game to the
// clock fills its hooks before the game runs.
//
// Frames: a host calls Shown for every frame of mode 13h that becomes
// visible, also while the clock replays; the clock hands out the trace lines
// of the confirmed frames (both sides' the same, equal to a replay of the
// recording) and of the frames actually shown. Under lockstep every frame
// shown is confirmed, so both are the same lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hosts/net/session.h"
#include "hosts/shared/machine_clock.h"

namespace qv::net {

struct Stalls {
    std::uint64_t Count = 0;
    MachineTime Longest = 0;
    MachineTime Total = 0;
};

// A wait for the peer shorter than this is the scheduler's noise, not a stall.
inline constexpr MachineTime StallThreshold = Milliseconds(1);

// Ticks the rollback clock may run past the other side's horizon: 228 ms.
inline constexpr std::uint8_t RollbackTicks = 8;
// Saves kept: one a tick over the guessed ticks, and a few to spare.
inline constexpr std::size_t RewindSlots = RollbackTicks + 4;

// What the rollback clock asks of the game. A save goes into one of
// RewindSlots slots the game's side owns.
struct RewindHooks {
    // The match is in play: its frame loop runs.
    std::function<bool()> InPlay;
    // The match can be saved and restored now.
    std::function<bool()> AtRestorePoint;
    // The frame the program waits to show may end play (Esc down, an energy
    // used up): it must not be shown on a guess.
    std::function<bool()> PlayMayEnd;
    std::function<bool(std::size_t slot)> Save;
    std::function<bool(std::size_t slot)> Restore;
};

// The rollback clock's corrections: the match put back and played again.
struct Corrections {
    std::uint64_t Count = 0;
    std::uint64_t TicksPlayedAgain = 0;
    std::uint64_t MostTicksPlayedAgain = 0;
    // How many corrections played each number of ticks again, the last
    // count those of that many or more.
    std::array<std::uint64_t, 16> ByTicks{};
};

class OnlineClock : public MachineClock {
public:
    // The game's side: its saves and where it stands (used by rollback), its
    // state digest after every tick, and the trace line of a frame.
    RewindHooks Rewind;
    std::function<std::uint64_t()> Digest;
    std::function<std::string(std::uint64_t frame, MachineTime when)> FrameText;
    std::function<void(const std::string&)> OnConfirmedFrame;
    std::function<void(const std::string&)> OnShownFrame;

    virtual Session& PeerSession() = 0;
    // Sends what is due, takes what arrived, waiting up to `waitMs` for it.
    virtual void Service(std::uint32_t waitMs) = 0;
    // A key of this side's player pressed at machine time `when` (a key
    // script's): it acts after the clock's input delay; false for a key the
    // player may not press.
    virtual bool PressAt(MachineTime when, bool down, PcKey key) = 0;
    // A frame of mode 13h became visible at Now().
    virtual void Shown() = 0;
    // Whether a replay reached the present since the last call: the host
    // then shows the screen as it stands.
    virtual bool TakeCaughtUp() { return false; }
    // Every key event of the match before this machine time has gone to
    // OnRecorded.
    virtual MachineTime RecordedBefore() const { return Now(); }

    // The match's key script so far: the start line, then every key event
    // once final.
    virtual const std::string& MatchScript() const = 0;
    virtual const Stalls& StallsSeen() const = 0;
    virtual Corrections CorrectionsMade() const { return {}; }
};

// The clock the session's Start names. Paced, machine time 0 falls at the
// wall's present; unpaced, the clock runs as fast as the other side lets it.
// A host sleeps no longer than `longestSleep` at a time, so the other side
// hears from this one on time.
std::unique_ptr<OnlineClock> MakeOnlineClock(Session& session, bool paced, WallSource wall, MachineTime longestSleep);

}  // namespace qv::net
