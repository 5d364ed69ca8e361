// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine's time, as every host keeps it, and the one wait of every host.
//
// Machine time moves only while the program waits, so the program computes
// in no machine time and a run is a pure function of its key events' machine
// times. A clock says where a wait may end, moves machine time there and
// hands the machine the key events due; the host only sleeps toward the wall
// moment the clock names, taking its input meanwhile, and gives each live
// event to the clock to stamp. Behind this interface:
//
// - LocalClock (hosts/shared/local_clock.h): one machine, paced on the wall
//   clock, its keys in a KeyTimeline.
// - net::LockstepClock (hosts/net/lockstep_clock.h): one side of an online
//   match; machine time never passes the peer's horizon, so every tick
//   played is final.
//
// A rollback clock (hosts/net/rollback_clock.h) plugs in behind the same
// interface: it plays its own keys at once and guesses the peer's, so some
// ticks are played before they are final. What it needs is here:
// - AtWait runs at the start of every wait and at every turn of its loop,
//   where the program stands at the same place every frame in play: there
//   it puts the match back to the last tick saved before a late event of
//   the peer and returns true, and the wait ends at once, so the machine
//   plays the ticks again up to the present.
// - Replaying says that the machine plays again ticks it played before: a
//   host shows and traces nothing meanwhile (CatchingUp, with it, says the
//   ticks are final ones, played at full speed: traced, though not shown). What must stay exact keeps to
//   final ticks: Entered digests only those; OnRecorded gets an event once
//   its place in the match is final; the trace of confirmed frames is the
//   clock's to write, as they become final.
// - End and WaitHeld are how it bounds guessing: past its limit of ticks
//   guessed, End has no answer and the host waits as for a lockstep peer;
//   keys typed from a script go in with its own PressAt.

#include <cstdint>
#include <functional>
#include <optional>

#include "hosts/shared/key_timeline.h"
#include "platform/machine.h"

namespace qv {

// A host's wall clock, in nanoseconds.
using WallSource = std::function<MachineTime()>;

class MachineClock {
public:
    virtual ~MachineClock() = default;

    // The machine's present time.
    virtual MachineTime Now() const = 0;
    // The wall clock the machine's time is paced on.
    virtual MachineTime WallNow() const = 0;
    // The wall moment of machine time `when`: a host sleeps until it.
    virtual MachineTime WallAt(MachineTime when) const = 0;

    // The key this side's player presses for `key` of its keyboard; none for
    // a key that is not theirs.
    virtual std::optional<PcKey> OwnKey(PcKey key) const { return key; }
    // A live event (its time is the clock's to give) that happened at wall
    // time `happened`, seen now: stamped in machine time and due at the next
    // wait. False, and nothing done, for one the clock does not take.
    virtual bool Press(const ScriptEvent& event, MachineTime happened) = 0;
    // Every key event of the run, with its machine time, once that is final.
    std::function<void(const ScriptEvent&)> OnRecorded;

    // Called on every entry of the machine, and at every turn of a wait;
    // true from AtWait ends the wait at once.
    virtual void Entered(const Machine& machine) { static_cast<void>(machine); }
    virtual bool AtWait(Machine& machine) {
        Entered(machine);
        return false;
    }
    // Whether the machine plays again ticks it played before.
    virtual bool Replaying() const { return false; }
    // Whether what it plays while Replaying is final ticks at full speed, not
    // ticks played again (a live watch catching up with its stream): a host
    // shows none of them, yet its trace has them, as they are the match's.
    virtual bool CatchingUp() const { return false; }

    // Where a wait for `deadline` may end: the deadline or an earlier key
    // event; none while something other than time holds the clock back.
    virtual std::optional<MachineTime> End(MachineTime deadline) = 0;
    // The clock is held back: waits for what holds it up to `waitMs`.
    virtual void WaitHeld(std::uint32_t waitMs) { static_cast<void>(waitMs); }
    // The wait for `end` is over: machine time moves there, and the machine
    // gets the events due.
    virtual void Arrive(Machine& machine, MachineTime end) = 0;
    // The run must end here with this exit code (the other side of a match
    // left, or fell silent).
    virtual std::optional<int> Ended() const { return std::nullopt; }
    // How long a host may sleep without giving the clock a turn; none when
    // it may sleep as long as it likes.
    virtual std::optional<MachineTime> LongestSleep() const { return std::nullopt; }
};

// What a host does while its clock waits.
class ClockWaiter {
public:
    virtual ~ClockWaiter() = default;
    // A stop signal, a lost window: the exit code to end the run with.
    virtual std::optional<int> StopAsked() = 0;
    // A wait begins that should end at `wallEnd`: room for the host's own
    // work (a present).
    virtual void WaitBegins(MachineTime wallEnd) { static_cast<void>(wallEnd); }
    // Sleeps toward `wallEnd`, for no longer than `longest` when there is a
    // limit, taking the host's input meanwhile; may return early.
    virtual void SleepToward(MachineTime wallEnd, std::optional<MachineTime> longest) = 0;
    // The clock is held back: keeps the host alive a moment; returns how long
    // the clock may then wait for what holds it, in milliseconds.
    virtual std::uint32_t WhileHeld() = 0;
};

// The wait of every host for machine time `deadline`: it ends at the
// deadline or at an earlier key event, or at once with the exit code a stop
// or the clock asks for.
void WaitOnClock(MachineClock& clock, ClockWaiter& host, Machine& machine, MachineTime deadline);

}  // namespace qv
