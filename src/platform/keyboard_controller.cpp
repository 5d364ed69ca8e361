#include "platform/keyboard_controller.h"

#include <array>

namespace qv {

void KeyboardController::Queue(std::span<const std::uint8_t> bytes, MachineTime when) {
    for (const std::uint8_t b : bytes) Pending.Push({when, b});
}

void KeyboardController::QueueMake(PcKey key, MachineTime when) {
    if (key.Extended) {
        const std::array<std::uint8_t, 2> bytes{0xE0, key.Code};
        Queue(bytes, when);
    } else {
        const std::array<std::uint8_t, 1> bytes{key.Code};
        Queue(bytes, when);
    }
}

void KeyboardController::KeyDown(PcKey key, MachineTime when) {
    if (key.Pause) {
        const std::array<std::uint8_t, 6> bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        Queue(bytes, when);
    } else {
        QueueMake(key, when);
    }
    Typematic.Pressed(key, when);
}

void KeyboardController::KeyUp(PcKey key, MachineTime when) {
    Typematic.Released(key);
    if (key.Pause) return;  // Pause sends nothing when released
    const auto breakCode = static_cast<std::uint8_t>(key.Code | 0x80);
    if (key.Extended) {
        const std::array<std::uint8_t, 2> bytes{0xE0, breakCode};
        Queue(bytes, when);
    } else {
        const std::array<std::uint8_t, 1> bytes{breakCode};
        Queue(bytes, when);
    }
}

void KeyboardController::SendByte(std::uint8_t byte, MachineTime when) {
    const std::array<std::uint8_t, 1> bytes{byte};
    Queue(bytes, when);
}

void KeyboardController::TakeRepeats(MachineTime now) {
    while (RepeatDue(now)) {
        const PcKey key = *Typematic.RepeatingKey();
        const MachineTime when = Typematic.NextRepeat();
        Typematic.Repeated();
        QueueMake(key, when);
    }
}

std::optional<MachineTime> KeyboardController::NextByte() const {
    if (Pending.Empty()) return std::nullopt;
    return Pending.Front().When;
}

std::optional<MachineTime> KeyboardController::NextRepeat() const {
    if (!Typematic.RepeatingKey()) return std::nullopt;
    return Typematic.NextRepeat();
}

void KeyboardController::DeliverByte() {
    Latch = Pending.Front().Byte;
    Pending.Pop();
}

}  // namespace qv
