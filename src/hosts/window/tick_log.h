#pragma once
// An opt-in record of when the timer's interrupts were served, for measuring
// the host's pacing (the measuring option --tick-log FILE). Lines:
//   divisor <ns> <value>   the timer was programmed at machine time <ns>
//   tick <ns>              a timer interrupt acknowledged itself at <ns>
// A tick's due time follows from the last divisor line, so the lateness is
// worked out by whoever reads the log.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/machine_types.h"

namespace qv {

class TickLog {
public:
    // A log that writes to `path`, or null if the file cannot be made.
    static std::unique_ptr<TickLog> Open(const char* path);
    ~TickLog();
    TickLog(const TickLog&) = delete;
    TickLog& operator=(const TickLog&) = delete;

    // Every port write; `timerInterrupts` is how many timer interrupts the
    // machine has served so far, which tells a tick's acknowledgement from
    // the keyboard's.
    void PortWritten(std::uint16_t port, std::uint8_t value, MachineTime when, std::uint64_t timerInterrupts);

private:
    explicit TickLog(std::FILE* file) : File(file) {}
    std::FILE* File;
    std::uint64_t TimerInterruptsSeen = 0;
    bool LowByteNext = true;
    std::uint8_t LowByte = 0;
};

}  // namespace qv
