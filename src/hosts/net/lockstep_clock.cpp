// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/lockstep_clock.h"

#include <algorithm>

#include "hosts/key_script/key_script.h"

namespace qv::net {

LockstepClock::LockstepClock(Session& session, bool paced, WallSource wall, MachineTime longestSleep)
    : Peer(session), Paced(paced), Wall(std::move(wall)), Step(longestSleep), Pace(Wall()) {
    Script = StartLine(session.StartTime());
}

bool LockstepClock::Press(const ScriptEvent& event, MachineTime happened) {
    switch (event.Type) {
        case ScriptEvent::Kind::KeyDown:
        case ScriptEvent::Kind::KeyUp: {
            // Live input is never before the present: a key seen while the
            // program computed counts from just after it. A press made while
            // the peer held the clock keeps its length.
            const bool down = event.Type == ScriptEvent::Kind::KeyDown;
            if (!PlayerMayPress(Peer.Local(), event.Key)) return false;
            const MachineTime when = Paced ? Pace.StampKey(event.Key, down, happened) : std::max(Virtual, Wall());
            return Peer.Steps().Press(when, down, event.Key);
        }
        case ScriptEvent::Kind::Close: Closed = true; return true;
        case ScriptEvent::Kind::Byte: return false;
    }
    return false;
}

std::optional<int> LockstepClock::Ended() const {
    if (Closed) return 0;
    if (Peer.Ended()) return Peer.ExitCode();
    return std::nullopt;
}

std::optional<MachineTime> LockstepClock::End(MachineTime deadline) {
    Service(0);
    MachineTime end = std::min(deadline, Peer.Steps().Bound());
    if (const auto next = Peer.Steps().NextEvent()) end = std::min(end, *next);
    if (end <= Now()) return std::nullopt;
    return end;
}

void LockstepClock::Arrive(Machine& machine, MachineTime end) {
    if (Paced)
        Pace.Arrive(end, Wall());
    else
        Virtual = std::max(Virtual, end);
    Peer.Steps().Deliver(Now(), [&](const TimedKey& key) {
        const ScriptEvent event{key.Event.When, key.Event.Down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp,
                                key.Event.Key, 0};
        if (key.Event.Down)
            machine.KeyDown(key.Event.Key, key.Event.When);
        else
            machine.KeyUp(key.Event.Key, key.Event.When);
        Script += EventLine(event);
        if (OnRecorded) OnRecorded(event);
    });
    Peer.SendDue(Now());
}

void LockstepClock::WaitHeld(std::uint32_t waitMs) {
    Peer.Pump(waitMs);
    if (Now() >= Peer.Steps().Bound() && !Peer.Ended()) return;
    if (!Paced) return;
    const MachineTime held = Pace.Hold(Wall());
    if (held < StallThreshold) return;
    ++Seen.Count;
    Seen.Total += held;
    Seen.Longest = std::max(Seen.Longest, held);
}

void LockstepClock::Service(std::uint32_t waitMs) {
    Peer.SendDue(Now());
    Peer.Pump(waitMs);
}

void LockstepClock::Shown() {
    const std::uint64_t frame = Frames++;
    if (!FrameText || (!OnConfirmedFrame && !OnShownFrame)) return;
    const std::string text = FrameText(frame, Now());
    if (OnConfirmedFrame) OnConfirmedFrame(text);
    if (OnShownFrame) OnShownFrame(text);
}

void LockstepClock::Entered(const Machine& machine) {
    const std::uint64_t ticks = machine.InterruptsServed(TimerVector);
    if (ticks == LastTick || !Digest) return;
    LastTick = ticks;
    Peer.Record(ticks, Digest());
}

}  // namespace qv::net
