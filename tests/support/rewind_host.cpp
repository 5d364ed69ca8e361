// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/rewind_host.h"

#include <algorithm>

namespace qv::test {

void RewindHost::Restore(const Mark& mark) {
    Clock = mark.Clock;
    Events = mark.Events;
    ++Restores;
    NoteChange();
}

void RewindHost::WaitUntil(Machine& machine, MachineTime deadline) {
    const std::uint64_t restores = Restores;
    if (OnWait) OnWait(machine);
    if (Restores != restores) return;
    MachineTime target = Events.WaitEnd(deadline);
    if (Limit) target = std::min(target, *Limit);
    Clock = std::max(Clock, target);
    Deliver(machine);
}

MachineTime RewindHost::Poll(Machine& machine) {
    Deliver(machine);
    return Clock;
}

void RewindHost::Deliver(Machine& machine) {
    Events.Deliver(machine, Clock);
    if (Limit && Clock >= *Limit) machine.RequestAbnormalEnd(124);
}

}  // namespace qv::test
