// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Channel 0 of the interval timer: when its interrupts fall due.

#include <cstdint>

#include "platform/machine_types.h"

namespace qv {

// The timer's input clock; the interrupt rate is this divided by the divisor.
inline constexpr std::int64_t TimerInputHz = 1193180;

// Tick k falls k whole periods after the moment the divisor was written. The
// period is kept as a whole number of nanoseconds plus a remainder in units of
// 1/59659 ns (1e9 / 1193180 = 50000000 / 59659), so no drift builds up however
// long the machine runs.
class TimerClock {
public:
    // Divisor 0 counts as 65536.
    void Program(std::uint16_t divisor, MachineTime now) {
        Count = divisor == 0 ? 65536u : divisor;
        Next = now;
        Remainder = 0;
        Programmed = divisor;
        Advance();
    }
    std::uint16_t Divisor() const { return Programmed; }
    MachineTime NextTick() const { return Next; }
    void Advance() {
        const std::int64_t scaled = static_cast<std::int64_t>(Count) * 50'000'000;
        Next += scaled / 59659;
        Remainder += scaled % 59659;
        if (Remainder >= 59659) {
            Remainder -= 59659;
            ++Next;
        }
    }

    friend bool operator==(const TimerClock&, const TimerClock&) = default;

private:
    std::uint32_t Count = 65536;
    std::uint16_t Programmed = 0;
    MachineTime Next = 0;
    std::int64_t Remainder = 0;
};

}  // namespace qv
