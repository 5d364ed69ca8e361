#include "hosts/scripted/scripted_host.h"

#include <algorithm>

namespace qv {

void ScriptedHost::Add(ScriptEvent event) {
    const auto later = std::upper_bound(Events.begin() + static_cast<std::ptrdiff_t>(NextEvent), Events.end(), event,
                                        [](const ScriptEvent& a, const ScriptEvent& b) { return a.When < b.When; });
    Events.insert(later, event);
}

void ScriptedHost::WaitUntil(Machine& machine, MachineTime deadline) {
    MachineTime target = deadline;
    if (NextEvent < Events.size()) target = std::min(target, Events[NextEvent].When);
    if (Limit) target = std::min(target, *Limit);
    Clock = std::max(Clock, target);
    Deliver(machine);
}

void ScriptedHost::Deliver(Machine& machine) {
    while (NextEvent < Events.size() && Events[NextEvent].When <= Clock) {
        const ScriptEvent& e = Events[NextEvent++];
        switch (e.Type) {
            case ScriptEvent::Kind::KeyDown: machine.KeyDown(e.Key, e.When); break;
            case ScriptEvent::Kind::KeyUp: machine.KeyUp(e.Key, e.When); break;
            case ScriptEvent::Kind::Byte: machine.KeyboardByte(e.Byte, e.When); break;
            case ScriptEvent::Kind::Close: machine.RequestAbnormalEnd(0); break;
        }
    }
    if (Limit && Clock >= *Limit) machine.RequestAbnormalEnd(ExitTimeLimit);
}

void ScriptedHost::Show(const Machine& machine) {
    ++ShownCount;
    if (RecordFrames) Recorded.push_back({Clock, machine.VideoMode(), machine.Screen(), machine.Dac()});
    if (OnShow) OnShow(machine, Clock);
}

}  // namespace qv
