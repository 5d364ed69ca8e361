// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A match written down as it is played, as a key script the replay tool and
// --watch read: the start time first, then each key event as it enters the
// machine's timeline (main adds the end line when the program ends by itself),
// and now and then a horizon, so that the file read while it is written says
// how far the match is known.

#include <functional>
#include <string_view>

#include "hosts/shared/key_timeline.h"
#include "platform/machine_types.h"

namespace qv {

class ScriptRecorder {
public:
    // Where each line goes: the recording's file, the match's stream.
    using PutLine = std::function<void(std::string_view)>;
    explicit ScriptRecorder(PutLine put) : Put(std::move(put)) {}

    void Start(TimeOfDay start);
    void Write(const ScriptEvent& event);
    // The machine waits at `now`: every event before it is written. A
    // horizon is written when it is a step past the last one and later
    // than every event written.
    void Horizon(MachineTime now);
    static constexpr MachineTime HorizonStep = Milliseconds(100);

private:
    PutLine Put;
    MachineTime LastHorizon = 0;
    MachineTime LastEvent = 0;
};

}  // namespace qv
