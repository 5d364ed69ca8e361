#include "hosts/net/lockstep_clock.h"

#include <algorithm>

#include "hosts/net/match_script.h"

namespace qv::net {

LockstepClock::LockstepClock(Session& session, bool paced)
    : Match(session), IsPaced(paced), Began(std::chrono::steady_clock::now()) {
    Script = StartLine(session.StartTime()) + "\n";
}

MachineTime LockstepClock::Wall() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - Began).count();
}

void LockstepClock::Press(MachineTime wall, bool down, PcKey key) {
    // Live input is never before the present: a key taken while the program
    // computed counts from M on.
    const MachineTime when = IsPaced ? std::max(M, wall - Offset) : std::max(M, wall);
    Match.Match().Press(when, down, key);
}

MachineTime LockstepClock::Target(MachineTime deadline) const {
    MachineTime target = std::min(deadline, Match.Match().Bound());
    if (const auto next = Match.Match().NextEvent()) target = std::min(target, *next);
    return target;
}

std::optional<MachineTime> LockstepClock::WakeAt(MachineTime deadline) {
    Match.SendDue(M);
    const MachineTime target = Target(deadline);
    if (target <= M) return std::nullopt;
    return IsPaced ? target + Offset : target;
}

void LockstepClock::Arrive(Machine& machine, MachineTime deadline) {
    const MachineTime target = Target(deadline);
    if (target > M) M = target;
    Match.Match().Deliver(M, [&](const TimedKey& key) {
        if (key.Event.Down)
            machine.KeyDown(key.Event.Key, key.Event.When);
        else
            machine.KeyUp(key.Event.Key, key.Event.When);
        Script += KeyLine(key.Event) + "\n";
    });
    Match.SendDue(M);
}

void LockstepClock::WaitForPeer(std::uint32_t waitMs) {
    if (!StalledSince) StalledSince = Wall();
    Match.Pump(waitMs);
    if (M >= Match.Match().Bound() && !Match.Ended()) return;
    const MachineTime since = *StalledSince;
    StalledSince.reset();
    if (!IsPaced) return;
    // Machine time stood still: the wall time lost past M's own moment is
    // skipped, not served in a burst.
    const MachineTime late = Wall() - std::max(since, M + Offset);
    if (late <= 0) return;
    Offset += late;
    if (late >= StallThreshold) {
        ++Seen.Count;
        Seen.Total += late;
        Seen.Longest = std::max(Seen.Longest, late);
    }
}

void LockstepClock::Service(std::uint32_t waitMs) {
    Match.SendDue(M);
    Match.Pump(waitMs);
}

void LockstepClock::TakeTick(const Machine& machine) {
    const std::uint64_t ticks = machine.InterruptsServed(TimerVector);
    if (ticks == LastTick || !Digest) return;
    LastTick = ticks;
    Match.Record(ticks, Digest());
}

}  // namespace qv::net
