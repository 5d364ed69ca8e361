// QUINDRAVOLEX in a desktop window.

#include <cstdio>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include <unistd.h>

#include "flow/match_digests.h"
#include "flow/program.h"
#include "hosts/net/lockstep_clock.h"
#include "hosts/shared/local_time.h"
#include "hosts/window/options.h"
#include "hosts/window/stop_signals.h"
#include "hosts/window/window_host.h"

namespace {

// One side of an online match in the window: the handshake (the window kept
// alive meanwhile), then the game on the match's clock. Every end says why
// in one line; a disagreement leaves the match's keys in a file to replay.
int PlayOnline(qv::WindowHost& host, const qv::WindowOptions& options) {
    using namespace qv;
    const net::StopCheck stop = [&] { return host.KeepAlive(); };
    net::NoMatch failure;
    std::unique_ptr<net::Session> session;
    if (options.HostPort) {
        host.SetTitle("QUINDRAVOLEX - waiting for player 2 on UDP port " + std::to_string(*options.HostPort));
        session = net::Session::Host(*options.HostPort, ProgramFingerprint(), LocalTimeOfDay(), stop, failure);
    } else {
        host.SetTitle("QUINDRAVOLEX - joining " + options.Join->Host);
        session = net::Session::Join(options.Join->Host, options.Join->Port, ProgramFingerprint(), stop, failure);
    }
    if (!session) {
        if (!failure.Line.empty()) std::fprintf(stderr, "%s\n", failure.Line.c_str());
        return failure.ExitCode;
    }
    net::LockstepClock clock(*session, true);
    host.PlayOnline(clock, options.HostPort ? "player 1 (red)" : "player 2 (green)");
    MachineSettings settings;
    settings.StartTime = session->StartTime();
    Machine pc(host, settings);
    Game game(pc);
    clock.Digest = [&] { return StateDigest(game); };
    const int code = RunGame(game);
    if (!session->EndLine().empty()) std::fprintf(stderr, "%s\n", session->EndLine().c_str());
    if (session->Disagreed()) {
        const std::string path = "quindravolex-match-" + std::to_string(getpid()) + ".qvs";
        if (std::FILE* file = std::fopen(path.c_str(), "w")) {
            std::fputs(clock.MatchScript().c_str(), file);
            std::fclose(file);
            std::fprintf(stderr, "quindravolex: the match's keys are in %s\n", path.c_str());
        }
    }
    // A match played to its end has a last word for the peer; a closed
    // window or a signal a farewell.
    if (game.Progress == Stage::Ended)
        session->Finish(clock.Now());
    else
        session->Leave();
    return code;
}

}  // namespace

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
    if (options.HostPort || options.Join) return PlayOnline(*host, options);
    qv::MachineSettings settings;
    settings.StartTime = qv::LocalTimeOfDay();
    qv::Machine pc(*host, settings);
    qv::Game game(pc);
    return qv::RunGame(game);
}
