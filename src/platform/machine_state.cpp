// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine_state.h"

#include "platform/machine.h"

namespace qv {

bool Machine::SaveState(MachineState& into, std::span<const std::uint8_t> screenReference) const {
    if (!RetraceWait) return false;
    into.When = HostRef.Now();
    into.StatusChange = StatusChange;
    into.Interrupts = Interrupts;
    into.Timer = Timer;
    into.Keyboard = Keyboard;
    into.Firmware = Firmware.Memory();
    into.Display = Display.Registers();
    into.Rng = Rng;
    into.Screen.Take(Display.Screen(), screenReference);
    return true;
}

bool Machine::RestoreState(const MachineState& from, std::span<const std::uint8_t> screenReference) {
    if (!RetraceWait || HostRef.Now() != from.When || from.Screen.BlockSize() != VideoMemorySize) return false;
    StatusChange = from.StatusChange;
    Interrupts = from.Interrupts;
    Timer = from.Timer;
    Keyboard = from.Keyboard;
    Firmware.SetMemory(from.Firmware);
    Display.SetRegisters(from.Display);
    Rng = from.Rng;
    from.Screen.Apply(Display.MemoryForRestore(), screenReference);
    Unsettle();
    return true;
}

}  // namespace qv
