// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The keyboard's own buffer: the bytes it has made that have not gone down
// the line yet, oldest first. A PC keyboard holds 16; a key whose bytes do
// not all fit is lost, all of them, and the overrun code takes the place
// after the last byte held instead, once, until there is room again. So a
// flood of keys costs keys, never memory, and the line is never more than
// 17 bytes behind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/machine_types.h"

namespace qv {

struct PendingByte {
    MachineTime When;
    std::uint8_t Byte;
    friend bool operator==(const PendingByte&, const PendingByte&) = default;
};

class KeyboardBuffer {
public:
    static constexpr std::size_t Capacity = 16;
    // What the keyboard sends for the keys it lost, as the game's keyboard
    // handler knows it: 00h, which sets flag 00h and no game key's.
    static constexpr std::uint8_t OverrunCode = 0x00;

    bool Empty() const { return Count == 0; }
    std::size_t Size() const { return Count; }
    const PendingByte& Front() const { return Items[Head]; }
    void Pop() {
        Head = (Head + 1) % Items.size();
        --Count;
    }
    // One key's bytes, all of them or, when they do not fit, none.
    void Put(std::span<const std::uint8_t> bytes, MachineTime when) {
        if (Count + bytes.size() <= Capacity) {
            for (const std::uint8_t b : bytes) Push({when, b});
        } else if (Count == 0 || Items[(Head + Count - 1) % Items.size()].Byte != OverrunCode) {
            Push({when, OverrunCode});
        }
    }

    friend bool operator==(const KeyboardBuffer&, const KeyboardBuffer&) = default;

private:
    void Push(PendingByte byte) {
        Items[(Head + Count) % Items.size()] = byte;
        ++Count;
    }

    std::array<PendingByte, Capacity + 1> Items{};
    std::size_t Head = 0;
    std::size_t Count = 0;
};

}  // namespace qv
