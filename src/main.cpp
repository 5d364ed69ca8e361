// SPDX-License-Identifier: GPL-2.0-or-later
// QUINDRAVOLEX in a desktop window.

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "flow/match_digests.h"
#include "flow/program.h"
#include "hosts/key_script/key_script.h"
#include "hosts/key_script/script_file.h"
#include "hosts/key_script/shown_text.h"
#include "hosts/key_script/stream_clock.h"
#include "hosts/net/disagreement_file.h"
#include "hosts/net/handshake.h"
#include "hosts/net/join_code.h"
#include "hosts/net/online_clock.h"
#include "hosts/shared/local_time.h"
#include "hosts/shared/same_file.h"
#include "hosts/shared/stop_signals.h"
#include "hosts/window/line_file.h"
#include "hosts/window/options.h"
#include "hosts/window/reachable_addresses.h"
#include "hosts/window/waiting_lines.h"
#include "hosts/window/window_host.h"
#include "hosts/window/x_errors.h"
#include "online_game/online_game.h"
#include "trace/trace_writer.h"
#if QV_WEBRTC
#include "hosts/webrtc/server_handshake.h"
#endif

namespace {

// One of the files the command line names cannot be made: one line, and the
// program ends.
int CannotWrite(const char* what, const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "%s\n", qv::CannotWriteLine(what, path, reason).c_str());
    return qv::ExitBadCommandLine;
}

// The script to watch, or nothing after saying in one line why not (nothing
// said when a stop signal ended a wait for a pipe's writer).
std::optional<qv::KeyScript> ReadWatchScript(const std::string& path) {
    auto text = qv::ReadScriptFile(path, [] { return qv::StopSignalExitCode() != 0; });
    if (const auto* problem = std::get_if<std::string>(&text)) {
        if (qv::StopSignalExitCode() == 0)
            std::fprintf(stderr, "quindravolex: %s: cannot read the script: %s\n", qv::ShownPath(path).c_str(),
                         problem->c_str());
        return std::nullopt;
    }
    auto parsed = qv::ParseKeyScript(std::get<qv::ScriptText>(text).Text);
    if (const auto* error = std::get_if<qv::ScriptError>(&parsed)) {
        std::fprintf(stderr, "quindravolex: %s:%zu: %s\n", qv::ShownPath(path).c_str(), error->Line,
                     error->Message.c_str());
        return std::nullopt;
    }
    // Without an event the game would sit on its title until the window is
    // closed, the keyboard only watching.
    if (std::get<qv::KeyScript>(parsed).Events.empty()) {
        std::fprintf(stderr, "quindravolex: %s: the script has no key events to watch\n", qv::ShownPath(path).c_str());
        return std::nullopt;
    }
    return std::get<qv::KeyScript>(std::move(parsed));
}

// `--watch -` watches a live match on standard input.
constexpr const char* LiveStream = "-";

// A live match watched: the stream and the clock that plays it.
struct LiveWatch {
    std::optional<qv::ScriptStream> Stream;
    std::optional<qv::StreamClock> Clock;
};

// Waits, the window kept alive, for the stream's first line, which gives
// the start time: an exit code if it ends first.
std::optional<int> StartStream(qv::WindowHost& host, LiveWatch& live) {
    qv::ScriptStream& stream = live.Stream.emplace(STDIN_FILENO, "standard input");
    const auto stepMs = static_cast<std::uint32_t>(qv::WindowHost::NetworkStep / qv::Milliseconds(1));
    host.WatchStream(live.Clock.emplace(
        stream, [&host] { return host.WallNow(); }, qv::WindowHost::NetworkStep));
    while (!stream.Reader().Begun()) {
        if (const auto code = host.KeepAlive()) return code;
        stream.Pump(stepMs);
        if (stream.Problem()) {
            std::fprintf(stderr, "quindravolex: %s\n", stream.Problem()->c_str());
            return qv::ExitBadCommandLine;
        }
        if (stream.Closed() && !stream.Reader().Begun()) {
            std::fprintf(stderr, "quindravolex: standard input: the stream ended before the match began\n");
            return qv::ExitBadCommandLine;
        }
    }
    return std::nullopt;
}

// Two of the files the command line names are one, so an output would
// replace the script to watch or another output: what to say, or nothing.
std::optional<std::string> SharedFile(const qv::WindowOptions& options) {
    std::vector<const char*> names;
    std::vector<std::string> paths;
    for (const auto& [name, path] : {std::pair<const char*, const std::string*>{"--watch", &options.Watch},
                                     {"--record", &options.Record},
                                     {"--trace", &options.Trace},
                                     {"--shown-trace", &options.ShownTrace},
                                     {"--tick-log", &options.TickLog}}) {
        if (path->empty() || (path == &options.Watch && *path == LiveStream)) continue;
        names.push_back(name);
        paths.push_back(*path);
    }
    const auto same = qv::FirstSameFile(paths);
    if (!same) return std::nullopt;
    return std::string(names[same->first]) + " and " + names[same->second] + " both name " +
           qv::QuotedPath(paths[same->second]);
}

// The files the command line names for the game to write.
struct Outputs {
    std::unique_ptr<qv::LineFile> Recording;
    std::unique_ptr<qv::LineFile> TickLog;
    std::unique_ptr<qv::LineFile> Trace;
    std::unique_ptr<qv::LineFile> ShownTrace;
#if QV_WEBRTC
    // A match through the page's server: its recording streamed there for
    // the match's watchers.
    std::optional<qv::webrtc::HostStream> Stream;
#endif
};

// A line of the match's recording, to its file and to its watchers.
void PutRecorded(Outputs& outputs, std::string_view line) {
    if (outputs.Recording) outputs.Recording->Put(line);
#if QV_WEBRTC
    if (outputs.Stream) outputs.Stream->Put(line);
#endif
}

// An online match through the page's server rather than over ENet.
bool ThroughServer(const qv::WindowOptions& options) { return !options.Online.empty() || !options.JoinLink.empty(); }

#if QV_WEBRTC
// The page's server the command line names, or the line why not.
std::variant<qv::webrtc::ServerAddress, std::string> ServerOf(const qv::WindowOptions& options) {
    const bool joining = !options.JoinLink.empty();
    return qv::webrtc::ParseServerAddress(joining ? options.JoinLink : options.Online, joining);
}

// The waiting page's words for where the meeting stands.
qv::LinkWait LinkWaitOf(const qv::webrtc::MeetingState& state, const qv::webrtc::ServerAddress& server, bool joining) {
    using Phase = qv::webrtc::MeetingState::Phase;
    using Stage = qv::LinkWait::Stage;
    qv::LinkWait wait;
    switch (state.Now) {
        case Phase::Reaching: wait.At = Stage::Asking; break;
        case Phase::Waiting: wait.At = Stage::Waiting; break;
        case Phase::Connecting: wait.At = Stage::Connecting; break;
        case Phase::Connected: wait.At = Stage::Connected; break;
        case Phase::Failed: wait.At = Stage::Lost; break;
    }
    wait.Joining = joining;
    wait.Server = server.Origin;
    wait.Link = joining ? qv::webrtc::JoinLink(server, server.Code) : state.Link;
    wait.Relayed = state.Relayed;
    // The line why, as a sentence.
    if (state.Now == Phase::Failed && !state.Words.empty()) {
        wait.Why = state.Words;
        wait.Why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(wait.Why[0])));
        wait.Why += '.';
    }
    return wait;
}

// The match through the page's server, the window kept alive meanwhile: the
// session, or nothing after saying in one line why not. The room's maker
// shows the link for the other player, on the terminal once and in the
// window as the meeting goes on.
std::unique_ptr<qv::net::Session> MeetThroughServer(qv::WindowHost& host, const qv::WindowOptions& options,
                                                    Outputs& outputs, int& exitCode) {
    using namespace qv;
    const webrtc::ServerAddress server = std::get<webrtc::ServerAddress>(ServerOf(options));
    host.SetTitle(options.JoinLink.empty() ? "QUINDRAVOLEX - a match on " + server.Origin
                                           : "QUINDRAVOLEX - joining a match on " + server.Origin);
    std::string linkSaid;
    webrtc::ServerMatchSettings settings{
        .Server = server,
        .Fingerprint = ProgramFingerprint(),
        .StartTime = LocalTimeOfDay,
        .Clock = options.Lockstep ? net::MatchClock::Lockstep : net::MatchClock::Rollback,
        .Shown =
            [&](const webrtc::MeetingState& state) {
                if (!state.Link.empty() && state.Link != linkSaid) {
                    linkSaid = state.Link;
                    std::printf(
                        "quindravolex: the other player opens this link in a browser, or joins with "
                        "quindravolex --join-link:\n  %s\n",
                        state.Link.c_str());
                    std::fflush(stdout);
                }
                host.ShowWaiting(LinkWaitingLines(LinkWaitOf(state, server, !options.JoinLink.empty())));
            },
        .Stream = &outputs.Stream,
    };
    net::NoMatch failure;
    auto session = webrtc::MeetThroughServer(
        settings, [&] { return host.KeepAlive(); }, failure);
    if (!session && !failure.Line.empty()) std::fprintf(stderr, "%s\n", failure.Line.c_str());
    exitCode = failure.ExitCode;
    return session;
}
#endif

// The online match's handshake, the window kept alive meanwhile: the
// session, or nothing after saying in one line why not. The host shows the
// match's code, and the command that joins it, for its player to pass on.
std::unique_ptr<qv::net::Session> Handshake(qv::WindowHost& host, const qv::WindowOptions& options, Outputs& outputs,
                                            int& exitCode) {
    using namespace qv;
#if QV_WEBRTC
    if (ThroughServer(options)) return MeetThroughServer(host, options, outputs, exitCode);
#else
    static_cast<void>(outputs);
#endif
    const net::StopCheck stop = [&] { return host.KeepAlive(); };
    net::NoMatch failure;
    std::unique_ptr<net::Session> session;
    if (options.HostAt) {
        const net::JoinCode code = net::NewJoinCode();
        const std::string shown = net::ShownCode(code);
        const std::uint16_t port = options.HostAt->Port;
        // Taking callers on one address, the host is reached there only;
        // 0.0.0.0 is every address, as none is.
        const std::string& bound = options.HostAt->Host;
        const std::vector<std::string> addresses =
            bound.empty() || bound == "0.0.0.0" ? ReachableAddresses() : std::vector<std::string>{bound};
        const std::vector<ShownLine> lines = HostWaitingLines(shown, port, addresses);
        std::printf("quindravolex: the match's code is %s; the other player joins with%s\n", shown.c_str(),
                    addresses.size() > 1 ? " one of" : "");
        for (const ShownLine& line : lines)
            if (line.Kind == ShownLine::Style::Command) std::printf("  %s\n", line.Text.c_str());
        std::fflush(stdout);
        host.SetTitle("QUINDRAVOLEX - waiting for player 2 on UDP port " + std::to_string(port) + " - code " + shown);
        host.ShowWaiting(lines);
        const net::HostSettings settings{
            .Address = options.HostAt->Host,
            .Port = options.HostAt->Port,
            .Fingerprint = ProgramFingerprint(),
            .Code = code,
            .StartTime = LocalTimeOfDay,
            .DelayTicks = std::nullopt,
            .Clock = options.Lockstep ? net::MatchClock::Lockstep : net::MatchClock::Rollback,
            .Note = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); },
        };
        session = net::HostMatch(settings, stop, failure);
    } else {
        host.SetTitle("QUINDRAVOLEX - joining " + options.Join->Host);
        host.ShowWaiting(JoinWaitingLines(options.Join->Host, options.Join->Port));
        const net::JoinSettings settings{.Host = options.Join->Host,
                                         .Port = options.Join->Port,
                                         .Fingerprint = ProgramFingerprint(),
                                         .Code = options.Code};
        session = net::JoinMatch(settings, stop, failure);
    }
    if (!session && !failure.Line.empty()) std::fprintf(stderr, "%s\n", failure.Line.c_str());
    exitCode = failure.ExitCode;
    return session;
}

// Whether the match is streamed to the page's server for watchers.
bool Streamed(const Outputs& outputs) {
#if QV_WEBRTC
    return outputs.Stream.has_value();
#else
    static_cast<void>(outputs);
    return false;
#endif
}

// What the online window's title adds: the match's watch link and how many
// watch, the link said on the terminal too once the server gave it.
std::function<std::string()> WatchNote(Outputs& outputs) {
#if QV_WEBRTC
    if (!outputs.Stream) return nullptr;
    return [&stream = *outputs.Stream, said = std::string()]() mutable -> std::string {
        const qv::webrtc::HostStream::Watch watch = stream.State();
        if (watch.Link.empty()) return "";
        if (watch.Link != said) {
            said = watch.Link;
            std::printf("quindravolex: watch this match (the link lets anyone watch, never play):\n  %s\n",
                        watch.Link.c_str());
            std::fflush(stdout);
        }
        if (!watch.Stopped.empty()) return "";
        return " - watch: " + watch.Link +
               (watch.Count > 0 ? " - " + std::to_string(watch.Count) + " watching" : std::string());
    };
#else
    static_cast<void>(outputs);
    return nullptr;
#endif
}

// How an online match ended, said in one line; a disagreement leaves the
// match's keys in a file to replay. A match played to its end gives the
// other side its last word, a closed window or a signal a farewell.
void EndOnline(qv::net::Session& session, const qv::net::OnlineClock& clock, const qv::Game& game) {
    if (!session.EndLine().empty()) std::fprintf(stderr, "%s\n", session.EndLine().c_str());
    if (session.Disagreed()) qv::net::KeepDisagreedMatch(clock.MatchScript(), "");
    if (game.Progress == qv::Stage::Ended)
        session.Finish(clock.Now());
    else
        session.Leave();
}

// The game in the open window, alone or online after the handshake, `outputs`
// opened for it and `session` and `clock` made for an online match: the
// program's exit code.
int Play(qv::WindowHost& host, const qv::WindowOptions& options, qv::MachineSettings settings,
         std::optional<qv::KeyScript> watched, LiveWatch& live, Outputs& outputs,
         std::unique_ptr<qv::net::Session>& session, std::unique_ptr<qv::net::OnlineClock>& clock) {
    // The outputs are made only once the window is there: a game that cannot
    // start leaves the files it names as they were.
    std::string error;
    for (const auto& [file, path, what] : {std::tuple{&outputs.Recording, &options.Record, "recording"},
                                           std::tuple{&outputs.TickLog, &options.TickLog, "tick log"},
                                           std::tuple{&outputs.Trace, &options.Trace, "trace"},
                                           std::tuple{&outputs.ShownTrace, &options.ShownTrace, "shown trace"}}) {
        if (path->empty()) continue;
        *file = qv::LineFile::Open(*path, what, error);
        if (!*file) return CannotWrite(what, *path, error);
    }
    if (outputs.TickLog) host.LogTicksTo(std::make_unique<qv::TickLog>(*outputs.TickLog));
    if (options.SwapPads) host.SwapPads();

    // Online, the host's time of day starts both machines.
    if (options.HostAt || options.Join || ThroughServer(options)) {
        int failed = 0;
        session = Handshake(host, options, outputs, failed);
        if (!session) return failed;
        settings.StartTime = session->StartTime();
        clock = qv::net::MakeOnlineClock(
            *session, true, [&host] { return host.WallNow(); }, qv::WindowHost::NetworkStep);
        host.PlayOnline(*clock, session->Local() == qv::net::Player::One ? "player 1 (red)" : "player 2 (green)",
                        WatchNote(outputs));
    }
    if (options.Watch == LiveStream) {
        if (const auto code = StartStream(host, live)) return *code;
        settings.StartTime = live.Stream->Reader().Script().Start.value_or(qv::TimeOfDay{});
    }
    if (outputs.Recording || Streamed(outputs)) {
        auto recorder =
            std::make_unique<qv::ScriptRecorder>([&outputs](std::string_view line) { PutRecorded(outputs, line); });
        recorder->Start(settings.StartTime);
        host.RecordTo(std::move(recorder));
    }
    if (watched) host.Watch(std::move(watched->Events), watched->End.has_value(), options.Watch);
    qv::Machine pc(host, settings);
    qv::Game game(pc);
    std::optional<qv::OnlineGame> joined;
    if (clock) joined.emplace(game, *clock);

    // The replay tool's trace: every frame shown in mode 13h, then the end;
    // a line at a time, so a test can steer by it while the match runs.
    // Online it is the match's confirmed frames, as they become final, and
    // the shown trace those the player saw; alone they are the same.
    qv::LineFile* trace = outputs.Trace.get();
    qv::LineFile* shown = outputs.ShownTrace.get();
    const auto writer = [](qv::LineFile* file) -> std::function<void(const std::string&)> {
        if (!file) return nullptr;
        return [file](const std::string& line) { file->Put(line + '\n'); };
    };
    if (clock) {
        clock->OnConfirmedFrame = writer(trace);
        clock->OnShownFrame = writer(shown);
    } else if (trace || shown) {
        host.OnShow = qv::trace::TraceFrames(game, [trace, shown](const std::string& line) {
            if (trace) trace->Put(line + '\n');
            if (shown) shown->Put(line + '\n');
        });
    }
    int code = qv::RunGame(game);
    // The game and the machine go before the host and the clock that call back into them.
    host.OnShow = nullptr;
    joined.reset();
    const qv::trace::RunEnd end = qv::trace::EndOfRun(pc, code);
    for (qv::LineFile* file : {trace, shown})
        if (file) file->Put(qv::trace::EndLine(end) + '\n');
    if (live.Stream && live.Stream->Problem())
        std::fprintf(stderr, "quindravolex: %s\n", live.Stream->Problem()->c_str());
    // A recording holds the whole run only if the program ended by itself.
    if (code == 0) PutRecorded(outputs, qv::EndLine(end.When));
    if (session) EndOnline(*session, *clock, game);
    // A game that ended well says so only if all it wrote is whole.
    const bool incomplete = (outputs.Recording && outputs.Recording->Failed()) ||
                            (outputs.TickLog && outputs.TickLog->Failed()) || (trace && trace->Failed()) ||
                            (shown && shown->Failed());
    if (code == 0 && incomplete) code = qv::ExitOutputIncomplete;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else, so a stop at any moment ends through the restore.
    qv::InstallStopSignals();
    // A write past `ulimit -f` or into a pipe nobody reads any more is a
    // failed write to say, not the end of the game.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const auto read = qv::ReadWindowOptions(std::span<const char* const>(argv + 1, argv + argc), std::cout, std::cerr);
    if (const auto* end = std::get_if<qv::EndAtOnce>(&read)) return end->ExitCode;
    const qv::WindowOptions& options = std::get<qv::WindowOptions>(read);
    if (const auto problem = SharedFile(options)) {
        std::fprintf(stderr, "quindravolex: %s (see quindravolex --help)\n", problem->c_str());
        return qv::ExitBadCommandLine;
    }
#if QV_WEBRTC
    if (ThroughServer(options)) {
        const auto server = ServerOf(options);
        if (const auto* problem = std::get_if<std::string>(&server)) {
            std::fprintf(stderr, "quindravolex: %s (see quindravolex --help)\n", problem->c_str());
            return qv::ExitBadCommandLine;
        }
    }
#endif

    // A script that cannot be watched is refused before a window opens.
    qv::MachineSettings settings;
    settings.StartTime = qv::LocalTimeOfDay();
    std::optional<qv::KeyScript> watched;
    if (!options.Watch.empty() && options.Watch != LiveStream) {
        watched = ReadWatchScript(options.Watch);
        if (const int code = qv::StopSignalExitCode(); code != 0) return code;
        if (!watched) return qv::ExitBadCommandLine;
        // As the replay tool starts a script without a start line.
        settings.StartTime = watched->Start.value_or(qv::TimeOfDay{});
    }

    // Each owner is declared before its users, so that it outlives them: the
    // files before the host that writes to them, the session before the
    // clock on it, the clock before the host that plays on it, and the host
    // before the machine and the game (made in Play). The clock reads the
    // host's wall clock only while the game runs.
    Outputs outputs;
    std::unique_ptr<qv::net::Session> session;
    std::unique_ptr<qv::net::OnlineClock> clock;
    LiveWatch live;
    std::string error;
    auto host = qv::WindowHost::Open(error);
    if (!host) {
        std::fprintf(stderr, "quindravolex: cannot open a window: %s\n", error.c_str());
        return 1;
    }
    const int code = Play(*host, options, settings, std::move(watched), live, outputs, session, clock);
    qv::EndWithIfXServerBreaks(code);
    return code;
}
