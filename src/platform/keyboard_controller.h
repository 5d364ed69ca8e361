// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The keyboard and the controller it talks to: key presses and releases
// become scan-code set 1 bytes (E0h before the extended keys, Pause's E1h
// sequence), the keyboard repeats the most recently pressed key by itself,
// and the controller hands the bytes over one at a time through port 60h,
// each raising the keyboard's interrupt line.
//
// The bytes travel over the keyboard's serial line, one at a time: however
// close together the host stamps them, they reach port 60h in order and at
// least ByteSpacing apart, so the program always runs between two keyboard
// interrupts and a press and release handed over together stay two events.
// Until they go, the bytes wait in the keyboard's own small buffer, which
// loses the keys it has no room for (see keyboard_buffer.h).

#include <cstdint>
#include <limits>
#include <span>

#include "platform/keyboard_buffer.h"
#include "platform/machine_types.h"
#include "platform/typematic.h"

namespace qv {

class KeyboardController {
public:
    // A PC keyboard sends each byte as an 11-bit frame (start, 8 data, parity,
    // stop) on a clock of 10 to 16.7 kHz: 0.66 to 1.1 ms a byte. We take the
    // frame at 11 kHz, 1 ms, a round figure that keeps script times readable.
    // The controller holds the keyboard's clock while its latch is full, so
    // the spacing counts from the handover, not from the previous stamp.
    static constexpr MachineTime ByteSpacing = Milliseconds(1);
    static constexpr MachineTime Never = std::numeric_limits<MachineTime>::max();

    void KeyDown(PcKey key, MachineTime when);
    void KeyUp(PcKey key, MachineTime when);
    // One raw byte, as if the keyboard had sent it: it takes a place in the
    // keyboard's buffer like a key.
    void SendByte(std::uint8_t byte, MachineTime when);

    // When the next byte can reach port 60h: the oldest one waiting, or else
    // the held key's next repeat, once the line is free again; Never when the
    // keyboard has nothing to send. Kept up to date, so asking costs nothing.
    MachineTime NextDelivery() const { return Due; }
    // The repeats due by `now` join the bytes waiting, each at its own time.
    void TakeRepeats(MachineTime now);
    // The oldest waiting byte goes into the data latch at `now`; the next one
    // follows no sooner than ByteSpacing later.
    void DeliverByte(MachineTime now);
    // Port 60h: the byte last handed over.
    std::uint8_t Data() const { return Latch; }

    friend bool operator==(const KeyboardController&, const KeyboardController&) = default;

private:
    void QueueMake(PcKey key, MachineTime when);
    void UpdateDue();

    KeyboardBuffer Pending;
    TypematicRepeat Typematic;
    std::uint8_t Latch = 0;
    MachineTime LineFree = 0;  // the earliest moment of the next handover
    MachineTime Due = Never;
};

}  // namespace qv
