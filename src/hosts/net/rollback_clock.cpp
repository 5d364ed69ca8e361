// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/rollback_clock.h"

#include <algorithm>
#include <array>

#include "hosts/key_script/key_names.h"
#include "hosts/key_script/key_script.h"

namespace qv::net {
namespace {

// The match's order of events: by time, player 1's first at the same time,
// each player's in the order pressed.
bool EarlierInMatch(const TimedKey& a, const TimedKey& b) {
    return a.Event.When != b.Event.When ? a.Event.When < b.Event.When : a.Who < b.Who;
}

ScriptEvent AsScriptEvent(const NetKey& key) {
    return {key.When, key.Down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, key.Key, 0};
}

}  // namespace

RollbackClock::RollbackClock(Session& session, bool paced, WallSource wall, MachineTime longestSleep)
    : Peer(session), Paced(paced), Wall(std::move(wall)), Step(longestSleep), Pace(Wall()) {
    // The other side runs as far past our horizon as we may past its.
    Peer.Steps().AllowPeerAhead(RollbackTicks * TickPeriod);
    DelayOwnKeys(session.InputDelayTicks());
    Script = StartLine(session.StartTime());
}

MachineTime RollbackClock::WallAt(MachineTime when) const { return Paced && !Replay ? Pace.WallAt(when) : Wall(); }

bool RollbackClock::Press(const ScriptEvent& event, MachineTime happened) {
    switch (event.Type) {
        case ScriptEvent::Kind::KeyDown:
        case ScriptEvent::Kind::KeyUp: {
            const bool down = event.Type == ScriptEvent::Kind::KeyDown;
            if (!PlayerMayPress(Peer.Local(), event.Key)) return false;
            // The next moment of machine time at the soonest: the machine
            // has already acted at the present one.
            const MachineTime when = Paced ? Pace.StampKey(event.Key, down, happened) : LiveNow() + 1;
            return PressAt(when, down, event.Key);
        }
        case ScriptEvent::Kind::Close: Closed = true; return true;
        case ScriptEvent::Kind::Byte: return false;
    }
    return false;
}

std::optional<int> RollbackClock::Ended() const {
    if (Closed) return 0;
    if (Peer.Ended()) return Peer.ExitCode();
    return std::nullopt;
}

bool RollbackClock::PressAt(MachineTime when, bool down, PcKey key) {
    // Never before what we promised; the lockstep adds its delay itself.
    const MachineTime stamp = std::max({when + OwnDelay, LiveNow() + 1, Promised});
    const bool taken = Peer.Steps().Press(stamp - Peer.Steps().Delay(), down, key);
    Drain();
    return taken;
}

void RollbackClock::SendDue() {
    // While guessing, our keys act at the next moment (or after our own
    // delay) and we promise no more than that; while waiting as lockstep
    // does, we promise the delay ahead, so that the two sides never wait for
    // each other at once. A promise is never taken back: the other side has
    // confirmed it.
    const MachineTime delay = Peer.Steps().Delay();
    Promised = std::max(Promised, LiveNow() + (GuessingNow ? std::max<MachineTime>(1, OwnDelay) : delay));
    Peer.SendDue(Promised - delay);
}

void RollbackClock::Drain() {
    Peer.Steps().Deliver(NeverTime, [this](const TimedKey& key) {
        History.insert(std::upper_bound(History.begin(), History.end(), key, EarlierInMatch), key);
        // Its moment has passed here: the match took another way since.
        if (key.Event.When <= Delivered) LateFrom = std::min(LateFrom.value_or(NeverTime), key.Event.When);
    });
}

bool RollbackClock::AtWait(Machine& machine) {
    Peer.Pump(0);
    Drain();
    Entered(machine);
    if (!Rewind.AtRestorePoint()) return false;
    if (!LateFrom) {
        SaveHere();
        return false;
    }
    // The latest save before the first event that came late. The clock goes
    // back first: the machine checks that it stands at the saved time.
    const auto save = std::find_if(Saves.rbegin(), Saves.rend(), [&](const Saved& s) { return s.When < *LateFrom; });
    const bool wasReplaying = Replay;
    const MachineTime wasAt = ReplayNow;
    if (save != Saves.rend()) {
        Replay = true;
        ReplayNow = save->When;
    }
    if (save == Saves.rend() || !Rewind.Restore(save->Slot)) {
        Replay = wasReplaying;
        ReplayNow = wasAt;
        // Never while the clock keeps a save before the other side's horizon.
        Peer.Leave();
        machine.RequestAbnormalEnd(ExitDisagreed);
        return false;
    }
    const Saved back = *save;
    Saves.erase(save.base(), Saves.end());
    ReplayEnd = wasReplaying ? ReplayEnd : LiveNow();
    const MachineTime present = ReplayEnd;
    Delivered = back.When;
    LastTick = back.LastTick;
    Frames = back.Frames;
    while (!Digests.empty() && Digests.back().Tick > back.LastTick) Digests.pop_back();
    while (!FrameLines.empty() && FrameLines.back().Frame >= back.Frames) FrameLines.pop_back();
    LateFrom.reset();
    ReplayShown.reset();
    const auto ticks = static_cast<std::uint64_t>((present - back.When + TickPeriod - 1) / TickPeriod);
    ++Made.Count;
    Made.TicksPlayedAgain += ticks;
    Made.MostTicksPlayedAgain = std::max(Made.MostTicksPlayedAgain, ticks);
    ++Made.ByTicks[std::min<std::size_t>(ticks, Made.ByTicks.size() - 1)];
    return true;
}

void RollbackClock::SaveHere() {
    if (!Saves.empty() && Saves.back().LastTick == LastTick) return;  // one a tick
    // A save is needed while it is the latest before the other side's
    // horizon, or later: its events from there on may still change.
    while (Saves.size() >= 2 && Saves[1].When < PeerHorizon()) Saves.pop_front();
    if (Saves.size() == RewindSlots) Saves.pop_front();
    std::array<bool, RewindSlots> used{};
    for (const Saved& s : Saves) used[s.Slot] = true;
    const auto slot = static_cast<std::size_t>(std::find(used.begin(), used.end(), false) - used.begin());
    if (!Rewind.Save(slot)) return;
    Saves.push_back({Now(), LastTick, Frames, slot});
}

bool RollbackClock::MayGuess(MachineTime deadline) const {
    if (!Rewind.InPlay() || Rewind.PlayMayEnd()) return false;
    // Without a save before the horizon, no guess could be put right.
    if (Saves.empty() || Saves.front().When >= PeerHorizon()) return false;
    // An Esc on its way may end the frame.
    for (auto it = std::upper_bound(History.begin(), History.end(), Delivered,
                                    [](MachineTime t, const TimedKey&k) { return t < k.Event.When; });
         it != History.end() && it->Event.When <= deadline; ++it)
        if (it->Event.Down && it->Event.Key == Keys::Esc) return false;
    return true;
}

std::optional<MachineTime> RollbackClock::End(MachineTime deadline) {
    Service(0);
    LastDeadline = deadline;
    GuessingNow = MayGuess(deadline);
    SendDue();
    const MachineTime bound = Peer.Steps().Bound();
    MachineTime end = std::min(deadline, GuessingNow ? bound + RollbackTicks * TickPeriod : bound);
    if (Replay) end = std::min(end, ReplayEnd);
    const auto next = std::upper_bound(History.begin(), History.end(), Delivered,
                                       [](MachineTime t, const TimedKey& k) { return t < k.Event.When; });
    if (next != History.end()) end = std::min(end, next->Event.When);
    if (end <= Now()) return std::nullopt;
    return end;
}

void RollbackClock::Arrive(Machine& machine, MachineTime end) {
    if (Replay)
        ReplayNow = std::max(ReplayNow, end);
    else if (Paced)
        Pace.Arrive(end, Wall());
    else
        Virtual = std::max(Virtual, end);
    const MachineTime now = Now();
    for (auto it = std::upper_bound(History.begin(), History.end(), Delivered,
                                    [](MachineTime t, const TimedKey&k) { return t < k.Event.When; });
         it != History.end() && it->Event.When <= now; ++it) {
        if (it->Event.Down)
            machine.KeyDown(it->Event.Key, it->Event.When);
        else
            machine.KeyUp(it->Event.Key, it->Event.When);
    }
    Delivered = std::max(Delivered, now);
    if (Replay && ReplayNow >= ReplayEnd) {
        Replay = false;
        CaughtUp = true;
        // What the player sees now: the last frame the replay showed (the
        // game may have drawn more of the next one since).
        if (ReplayShown && OnShownFrame) OnShownFrame(*ReplayShown);
        ReplayShown.reset();
    }
    Confirm();
    SendDue();
}

void RollbackClock::Confirm() {
    const MachineTime horizon = PeerHorizon();
    // Events are the match's once both sides' are known up to them.
    while (Recorded < History.size() && History[Recorded].Event.When < horizon &&
           History[Recorded].Event.When <= LiveNow()) {
        const ScriptEvent event = AsScriptEvent(History[Recorded].Event);
        Script += EventLine(event);
        if (OnRecorded) OnRecorded(event);
        ++Recorded;
    }
    // A digest or frame is the match's once every event up to it is known
    // and none of them came too late for the timeline it was taken in.
    const MachineTime known = std::min(horizon, LateFrom.value_or(NeverTime));
    while (!Digests.empty() && Digests.front().When < known) {
        Peer.Record(Digests.front().Tick, Digests.front().Hash);
        DigestedTick = Digests.front().Tick;
        Digests.pop_front();
    }
    while (!FrameLines.empty() && FrameLines.front().When < known) {
        if (OnConfirmedFrame) OnConfirmedFrame(FrameLines.front().Text);
        ConfirmedFrames = FrameLines.front().Frame + 1;
        FrameLines.pop_front();
    }
    // Events recorded and behind every save are never handed over again.
    const MachineTime settled = Saves.empty() ? Delivered : std::min(Delivered, Saves.front().When);
    while (Recorded > 0 && History.front().Event.When <= settled) {
        History.pop_front();
        --Recorded;
    }
}

void RollbackClock::WaitHeld(std::uint32_t waitMs) {
    Peer.Pump(waitMs);
    Drain();
    Confirm();
    if (!Paced || Replay || Peer.Ended()) return;
    if (LastDeadline && !End(*LastDeadline)) return;  // still held
    const MachineTime held = Pace.Hold(Wall());
    if (held < StallThreshold) return;
    ++Seen.Count;
    Seen.Total += held;
    Seen.Longest = std::max(Seen.Longest, held);
}

void RollbackClock::Service(std::uint32_t waitMs) {
    SendDue();
    Peer.Pump(waitMs);
    Drain();
    Confirm();
}

void RollbackClock::Entered(const Machine& machine) {
    const std::uint64_t ticks = machine.InterruptsServed(TimerVector);
    if (ticks == LastTick) return;
    LastTick = ticks;
    // Only every DigestInterval-th tick's digest goes to the other side.
    if (!Digest || ticks % DigestInterval != 0 || ticks <= DigestedTick) return;
    Digests.push_back({ticks, Now(), Digest()});
}

void RollbackClock::Shown() {
    const std::uint64_t frame = Frames++;
    if (!FrameText || (!OnShownFrame && !OnConfirmedFrame)) return;
    std::string text = FrameText(frame, Now());
    if (!Replay && OnShownFrame) OnShownFrame(text);
    // Seen once the replay reaches the present, at that moment.
    if (Replay && OnShownFrame) ReplayShown = FrameText(frame, ReplayEnd);
    if (frame >= ConfirmedFrames) FrameLines.push_back({frame, Now(), std::move(text)});
    Confirm();
}

bool RollbackClock::TakeCaughtUp() {
    const bool caught = CaughtUp;
    CaughtUp = false;
    return caught;
}

}  // namespace qv::net
