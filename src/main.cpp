// QUINDRAVOLEX in a desktop window.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "flow/program.h"
#include "platform/window_host.h"
#include "platform/window_signals.h"

namespace {

qv::TimeOfDay LocalTimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(local.tm_sec), static_cast<std::uint8_t>(ms / 10)};
}

}  // namespace

int main() {
    // Before anything else, so a stop at any moment ends through the restore.
    qv::InstallStopSignals();
    std::string error;
    auto host = qv::WindowHost::Open(error);
    if (!host) {
        std::fprintf(stderr, "quindravolex: cannot open a window: %s\n", error.c_str());
        return 1;
    }
    // For measuring the host's pacing: where each timer interrupt was served.
    if (const char* path = std::getenv("QUINDRAVOLEX_TICK_LOG"); path != nullptr && *path != '\0') {
        auto log = qv::TickLog::Open(path);
        if (!log) std::fprintf(stderr, "quindravolex: cannot write the tick log %s\n", path);
        host->LogTicksTo(std::move(log));
    }
    qv::MachineSettings settings;
    settings.StartTime = LocalTimeOfDay();
    qv::Machine pc(*host, settings);
    qv::Game game(pc);
    return qv::RunGame(game);
}
