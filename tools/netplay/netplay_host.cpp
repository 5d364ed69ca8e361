#include "tools/netplay/netplay_host.h"

#include <algorithm>
#include <thread>

#include "hosts/net/match_script.h"

namespace qv::netplay {

NetplayHost::NetplayHost(net::Session& session, std::vector<ScriptEvent> ownKeys, bool paced)
    : Link(session), Own(std::move(ownKeys)), Paced(paced), Began(std::chrono::steady_clock::now()) {
    Script = net::StartLine(session.StartTime()) + "\n";
}

MachineTime NetplayHost::Wall() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - Began).count();
}

MachineTime NetplayHost::WallElapsed() const { return Wall(); }

MachineTime NetplayHost::Poll(Machine& machine) {
    TakeTick(machine);
    EndIfOver(machine);
    return Clock;
}

void NetplayHost::TakeTick(Machine& machine) {
    const std::uint64_t ticks = machine.InterruptsServed(TimerVector);
    if (ticks == LastTick || !Digest) return;
    LastTick = ticks;
    Link.Record(ticks, Digest());
}

// The script's keys are typed when the clock reaches them.
void NetplayHost::PressDue() {
    while (NextOwn < Own.size() && Own[NextOwn].When <= Clock) {
        const ScriptEvent& e = Own[NextOwn++];
        if (e.Type == ScriptEvent::Kind::Close)
            Leaving = Leaving.value_or(0);
        else
            Link.Match().Press(e.When, e.Type == ScriptEvent::Kind::KeyDown, e.Key);
    }
}

bool NetplayHost::EndIfOver(Machine& machine) {
    if (StopRequested && !Leaving)
        if (const int code = StopRequested(); code != 0) Leaving = code;
    if (!Leaving && Clock >= Limit) Leaving = ExitTimeLimit;
    if (Leaving) {
        if (!Link.Ended()) Link.Leave();
        machine.RequestAbnormalEnd(*Leaving);
        return true;
    }
    if (!Link.Ended()) return false;
    machine.RequestAbnormalEnd(Link.ExitCode());
    return true;
}

void NetplayHost::SleepUntil(MachineTime wall) {
    for (MachineTime left = wall - Wall(); left > 0 && !Link.Ended(); left = wall - Wall()) {
        if (left >= Milliseconds(2))
            Link.Pump(static_cast<std::uint32_t>(left / Milliseconds(1) - 1));
        else
            std::this_thread::sleep_for(std::chrono::nanoseconds(left));
    }
}

void NetplayHost::WaitForPeer() {
    const MachineTime since = Wall();
    while (Clock >= Link.Match().Bound() && !Link.Ended() && !(StopRequested && StopRequested() != 0)) Link.Pump(5);
    if (!Paced) return;
    // Machine time stood still: the wall time lost past the clock's own
    // moment is skipped, not served in a burst.
    const MachineTime late = Wall() - std::max(since, Clock + Offset);
    if (late <= 0) return;
    Offset += late;
    if (late >= StallThreshold) {
        ++Seen.Count;
        Seen.Total += late;
        Seen.Longest = std::max(Seen.Longest, late);
    }
}

void NetplayHost::WaitUntil(Machine& machine, MachineTime deadline) {
    TakeTick(machine);
    for (;;) {
        if (EndIfOver(machine)) {
            Clock = std::max(Clock, deadline);
            return;
        }
        PressDue();
        Link.SendDue(Clock);
        Link.Pump(0);
        if (Link.Ended()) continue;

        MachineTime target = std::min({deadline, Link.Match().Bound(), Limit});
        if (NextOwn < Own.size()) target = std::min(target, Own[NextOwn].When);
        if (const auto next = Link.Match().NextEvent()) target = std::min(target, *next);
        if (target <= Clock) {
            WaitForPeer();
            continue;
        }
        if (Paced) SleepUntil(target + Offset);
        Clock = target;
        Link.Match().Deliver(Clock, [&](const net::TimedKey& key) {
            if (key.Event.Down)
                machine.KeyDown(key.Event.Key, key.Event.When);
            else
                machine.KeyUp(key.Event.Key, key.Event.When);
            Script += net::KeyLine(key.Event) + "\n";
        });
        PressDue();
        Link.SendDue(Clock);
        return;
    }
}

}  // namespace qv::netplay
