// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/script_recorder.h"

#include "hosts/key_script/key_script.h"

namespace qv {

void ScriptRecorder::Start(TimeOfDay start) { Put(StartLine(start)); }

void ScriptRecorder::Write(const ScriptEvent& event) {
    Put(EventLine(event));
    LastEvent = event.When;
}

void ScriptRecorder::Horizon(MachineTime now) {
    if (now - LastHorizon < HorizonStep || now <= LastEvent) return;
    Put(HorizonLine(now));
    LastHorizon = now;
}

}  // namespace qv
