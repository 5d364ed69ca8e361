// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The BIOS as the game meets it: its data area at segment 0040h, the timer
// handler that counts the time of day, the keyboard handler that keeps the
// shift and lock states and turns key presses into keystrokes for the
// type-ahead buffer and holds the program while paused, and the key read
// that takes the keystrokes out again. Its handlers run on the processor like
// any other, through the machine's ports.

#include <array>
#include <cstdint>

#include "platform/machine_types.h"

namespace qv {

class Machine;

// What the BIOS keeps that changes as the machine runs: the data area and
// where its keyboard handler is in a key's bytes.
struct BiosMemory {
    std::array<std::uint8_t, 256> Data{};
    bool PrefixE0 = false;
    bool InPauseSequence = false;
    std::uint16_t PendingScanCode = 0;
    friend bool operator==(const BiosMemory&, const BiosMemory&) = default;
};

class Bios {
public:
    Bios(Machine& pc, TimeOfDay start);

    // The data area, offsets 0000h to 00FFh of segment 0040h.
    std::uint16_t Word(std::uint16_t offset) const;
    void SetWord(std::uint16_t offset, std::uint16_t value);
    std::uint8_t Byte(std::uint16_t offset) const { return Data[offset & 0xFF]; }
    // Keystrokes waiting in the type-ahead buffer.
    int TypeAheadCount() const;
    // The time of day counts in timer ticks since midnight.
    std::uint32_t TickCount() const;

    // The handlers installed in vectors 08h and 09h at power-on.
    InterruptHandler TimerHandler() { return {&TimerEntry, this}; }
    InterruptHandler KeyboardHandler() { return {&KeyboardEntry, this}; }

    // INT 16h, function 00h: waits for and reads one key; 0 and then the scan
    // code for a key without a character.
    std::uint8_t ReadKey();

    // For a saved match.
    BiosMemory Memory() const { return {Data, PrefixE0, InPauseSequence, PendingScanCode}; }
    void SetMemory(const BiosMemory& memory) {
        Data = memory.Data;
        PrefixE0 = memory.PrefixE0;
        InPauseSequence = memory.InPauseSequence;
        PendingScanCode = memory.PendingScanCode;
    }

private:
    static void TimerEntry(void* context);
    static void KeyboardEntry(void* context);
    void TimerTick();
    void KeyboardEvent();
    void Hold();
    bool PushKeystroke(std::uint16_t keystroke);

    Machine& Pc;
    std::array<std::uint8_t, 256> Data{};
    bool PrefixE0 = false;
    bool InPauseSequence = false;       // after E1h, until Num Lock's code
    std::uint16_t PendingScanCode = 0;  // second character of an extended key, + 1
};

}  // namespace qv
