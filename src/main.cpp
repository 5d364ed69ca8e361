// QUINDRAVOLEX in a desktop window.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "flow/program.h"
#include "hosts/shared/local_time.h"
#include "hosts/window/window_host.h"
#include "hosts/window/stop_signals.h"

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
    settings.StartTime = qv::LocalTimeOfDay();
    qv::Machine pc(*host, settings);
    qv::Game game(pc);
    return qv::RunGame(game);
}
