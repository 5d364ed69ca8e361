#pragma once
// The keyboard and the controller it talks to: key presses and releases
// become scan-code set 1 bytes (E0h before the extended keys, Pause's E1h
// sequence), the keyboard repeats the most recently pressed key by itself,
// and the controller hands the bytes over one at a time through port 60h,
// each raising the keyboard's interrupt line.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/typematic.h"
#include "platform/keyboard_queue.h"
#include "platform/machine_types.h"

namespace qv {

class KeyboardController {
public:
    void KeyDown(PcKey key, MachineTime when);
    void KeyUp(PcKey key, MachineTime when);
    // One raw byte, as if the keyboard had sent it.
    void SendByte(std::uint8_t byte, MachineTime when);

    // Whether the held key's next repeat has fallen due by `now`.
    bool RepeatDue(MachineTime now) const { return Typematic.RepeatingKey() && Typematic.NextRepeat() <= now; }
    // The repeats due by `now` join the bytes waiting, each at its own time.
    void TakeRepeats(MachineTime now);
    // Whether a byte waits to be handed over at `now`.
    bool ByteDue(MachineTime now) const { return !Pending.Empty() && Pending.Front().When <= now; }
    std::optional<MachineTime> NextByte() const;
    std::optional<MachineTime> NextRepeat() const;
    // The oldest waiting byte goes into the data latch.
    void DeliverByte();
    // Port 60h: the byte last handed over.
    std::uint8_t Data() const { return Latch; }

private:
    void Queue(std::span<const std::uint8_t> bytes, MachineTime when);
    void QueueMake(PcKey key, MachineTime when);

    KeyboardQueue Pending;
    TypematicRepeat Typematic;
    std::uint8_t Latch = 0;
};

}  // namespace qv
