// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The 8259 interrupt controller as the PC wires it to the game's two
// devices (line 0 the interval timer, line 1 the keyboard), and the
// interrupt vector table the processor takes handlers from. The controller is
// plain data, so a saved match holds a copy of it; the table, which holds the
// handlers' addresses, is set before a match and put back after it, never
// changed during one, and stays out of a save.

#include <array>
#include <cstdint>

#include "platform/machine_types.h"

namespace qv {

inline constexpr std::uint8_t TimerVector = 0x08;
inline constexpr std::uint8_t KeyboardVector = 0x09;

class InterruptController {
public:
    static constexpr int TimerLine = 0;
    static constexpr int KeyboardLine = 1;

    // A line in service blocks itself and every line of lower priority until
    // its handler sends the end of interrupt.
    bool Allows(int line) const { return (InService & ((2u << line) - 1)) == 0; }
    // The processor takes the interrupt of `line`: it is in service from now.
    void Begin(int line) {
        InService = static_cast<std::uint8_t>(InService | (1u << line));
        ++Served[static_cast<std::size_t>(line)];
        ++ServedTotal;
    }
    // A byte written to the command port 20h.
    void WriteCommand(std::uint8_t value);

    std::uint64_t ServedOn(int line) const { return Served[static_cast<std::size_t>(line)]; }
    std::uint64_t ServedInAll() const { return ServedTotal; }

    friend bool operator==(const InterruptController&, const InterruptController&) = default;

private:
    std::uint8_t InService = 0;  // bit n: line n
    std::array<std::uint64_t, 2> Served{};
    std::uint64_t ServedTotal = 0;
};

using InterruptVectorTable = std::array<InterruptHandler, 256>;

}  // namespace qv
