// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Channel 0 of the 8253/8254 interval timer, as programmed through its
// command port 43h and data port 40h: when its interrupts fall due.

#include <cstdint>

#include "platform/machine_types.h"
#include "platform/timer_clock.h"

namespace qv {

class IntervalTimer {
public:
    IntervalTimer() { Clock.Program(0, 0); }

    // Port 43h: a command for channel 0 with low byte then high byte access
    // makes the next data byte the divisor's low byte.
    void WriteCommand(std::uint8_t value);
    // Port 40h: the divisor's low byte, then its high byte, which starts the
    // new period at `now`.
    void WriteData(std::uint8_t value, MachineTime now);

    std::uint16_t Divisor() const { return Clock.Divisor(); }
    MachineTime NextTick() const { return Clock.NextTick(); }
    // The tick that was due has been raised.
    void Advance() { Clock.Advance(); }

    friend bool operator==(const IntervalTimer&, const IntervalTimer&) = default;

private:
    TimerClock Clock;
    bool LowByteNext = true;
    std::uint8_t LowByte = 0;
};

}  // namespace qv
