#include "hosts/window/tick_log.h"

#include <cinttypes>

namespace qv {

std::unique_ptr<TickLog> TickLog::Open(const char* path) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return nullptr;
    return std::unique_ptr<TickLog>(new TickLog(file));
}

TickLog::~TickLog() {
    std::fclose(File);
}

void TickLog::PortWritten(std::uint16_t port, std::uint8_t value, MachineTime when, std::uint64_t timerInterrupts,
                          MachineTime wall, MachineTime late) {
    switch (port) {
        case 0x43:
            LowByteNext = true;
            break;
        case 0x40:
            if (LowByteNext) {
                LowByte = value;
            } else {
                std::fprintf(File, "divisor %" PRId64 " %u\n", when, unsigned{LowByte} | (unsigned{value} << 8));
            }
            LowByteNext = !LowByteNext;
            break;
        case 0x20:
            // Each handler acknowledges once, so a new timer interrupt since
            // the last acknowledgement means this one is the tick's.
            if (timerInterrupts != TimerInterruptsSeen) {
                TimerInterruptsSeen = timerInterrupts;
                std::fprintf(File, "tick %" PRId64 " %" PRId64 " %" PRId64 "\n", when, wall, late);
            }
            break;
        default:
            break;
    }
}

}  // namespace qv
