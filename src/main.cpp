// QUINDRAVOLEX in a desktop window.

#include <cstdio>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "flow/program.h"
#include "hosts/shared/local_time.h"
#include "hosts/window/options.h"
#include "hosts/window/stop_signals.h"
#include "hosts/window/window_host.h"

int main(int argc, char** argv) {
    // Before anything else, so a stop at any moment ends through the restore.
    qv::InstallStopSignals();
    const auto read = qv::ReadWindowOptions(std::span<const char* const>(argv + 1, argv + argc), std::cout, std::cerr);
    if (const auto* end = std::get_if<qv::EndAtOnce>(&read)) return end->ExitCode;
    const qv::WindowOptions& options = std::get<qv::WindowOptions>(read);

    // A file that cannot be written is refused before a window opens.
    std::unique_ptr<qv::TickLog> ticks;
    if (!options.TickLog.empty()) {
        ticks = qv::TickLog::Open(options.TickLog.c_str());
        if (!ticks) {
            std::fprintf(stderr, "quindravolex: cannot write the tick log %s\n", options.TickLog.c_str());
            return qv::ExitBadCommandLine;
        }
    }
    std::string error;
    auto host = qv::WindowHost::Open(error);
    if (!host) {
        std::fprintf(stderr, "quindravolex: cannot open a window: %s\n", error.c_str());
        return 1;
    }
    host->LogTicksTo(std::move(ticks));
    if (options.SwapPads) host->SwapPads();
    qv::MachineSettings settings;
    settings.StartTime = qv::LocalTimeOfDay();
    qv::Machine pc(*host, settings);
    qv::Game game(pc);
    return qv::RunGame(game);
}
