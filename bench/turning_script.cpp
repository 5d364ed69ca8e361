// SPDX-License-Identifier: GPL-2.0-or-later
#include "turning_script.h"

#include <algorithm>

#include "hosts/key_script/key_names.h"

namespace qv::bench {

// Each second each car turns for 600 ms, then drives forward and back by the
// same short time, so it stays near its start without touching a barrier
// before Esc ends play; two keys then see the result screen and the exit through.
std::vector<ScriptEvent> TurningScript() {
    std::vector<ScriptEvent> events;
    const auto tap = [&events](MachineTime when, PcKey key, MachineTime held = Milliseconds(50)) {
        events.push_back({when, ScriptEvent::Kind::KeyDown, key, 0});
        events.push_back({when + held, ScriptEvent::Kind::KeyUp, key, 0});
    };
    tap(Milliseconds(100), Keys::Space);
    for (int s = 1; s < TurningEscAt / Seconds(1); ++s) {
        const MachineTime t = Seconds(s);
        tap(t, Keys::Right, Milliseconds(600));
        tap(t + Milliseconds(650), Keys::Up, Milliseconds(100));
        tap(t + Milliseconds(800), Keys::Down, Milliseconds(100));
        tap(t, Keys::A, Milliseconds(600));
        tap(t + Milliseconds(650), Keys::H, Milliseconds(100));
        tap(t + Milliseconds(800), Keys::J, Milliseconds(100));
    }
    tap(TurningEscAt, Keys::Esc);
    tap(TurningEscAt + Seconds(1), Keys::Enter);
    tap(TurningEscAt + Seconds(2), Keys::Enter);
    // As the host's timeline would place them one by one: after any of the same time.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.When < b.When; });
    return events;
}

}  // namespace qv::bench
