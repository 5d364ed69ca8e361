// SPDX-License-Identifier: GPL-2.0-or-later
// quindravolex-netplay: one side of an online match without a display, its
// player's keys from a key script, so that matches can be played and checked
// by scripts: the host side (player 1) or the joining side (player 2).
//
//   quindravolex-netplay SCRIPT --host [[ADDRESS:]PORT] [--code CODE] | --join HOST[:PORT] --code CODE
//                        [--trace FILE] [--shown-trace FILE] [--record FILE] [--stats FILE]
//                        [--paced] [--until MS] [--build-tag TEXT] [--spoil-digest N]
//                        [--delay-ticks N] [--lockstep] [--own-delay-ticks N]
//
// Exit status: the program's own (0), the online codes (3 no match, 4
// connection lost, 5 the machines disagreed), 124 at the time limit, 130 and
// 143 for the stop signals, 2 for a bad command line or script.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>

#include "flow/match_digests.h"
#include "flow/program.h"
#include "hosts/key_script/key_script.h"
#include "hosts/key_script/script_file.h"
#include "hosts/key_script/shown_text.h"
#include "hosts/net/disagreement_file.h"
#include "hosts/net/handshake.h"
#include "hosts/net/join_code.h"
#include "hosts/net/online_clock.h"
#include "hosts/net/peer_address.h"
#include "hosts/net/rollback_clock.h"
#include "hosts/shared/local_time.h"
#include "hosts/shared/stop_signals.h"
#include "online_game/online_game.h"
#include "tools/netplay/netplay_host.h"
#include "trace/trace_writer.h"

namespace {

constexpr int ExitBadInput = 2;
// Without --until, a side still playing this long after its last key leaves.
constexpr qv::MachineTime IdleLimit = qv::Seconds(60);
// The window looks at the network this often while its machine waits.
constexpr qv::MachineTime WindowNetworkStep = qv::Milliseconds(4);

struct Options {
    std::string Script;
    std::optional<qv::net::PeerAddress> HostAt;
    std::optional<qv::net::PeerAddress> Join;
    std::optional<qv::net::JoinCode> Code;
    std::string Trace, ShownTrace, Record, Stats, BuildTag;
    std::optional<qv::MachineTime> Until;
    std::optional<std::uint64_t> SpoilDigest;
    std::optional<std::uint8_t> DelayTicks;
    std::optional<std::uint8_t> OwnDelayTicks;
    bool Paced = false;
    bool Lockstep = false;
};

// The script's events, checked: only keys of this side's player, and close.
std::optional<std::string> CheckScript(const qv::KeyScript& script, qv::net::Player player) {
    for (const qv::ScriptEvent& e : script.Events) {
        if (e.Type == qv::ScriptEvent::Kind::Byte) return "raw keyboard bytes cannot be sent to the other machine";
        if (e.Type != qv::ScriptEvent::Kind::Close && !qv::net::PlayerMayPress(player, e.Key))
            return "a key that is not player " + std::to_string(static_cast<int>(player)) + "'s";
    }
    return std::nullopt;
}

// This side's key script, or nothing after saying in one line why not.
std::optional<qv::KeyScript> ReadOwnScript(const Options& options) {
    using namespace qv;
    const std::string shown = ShownPath(options.Script);
    auto text = ReadScriptFile(options.Script);
    if (const auto* problem = std::get_if<std::string>(&text)) {
        std::cerr << shown << ": cannot read the script: " << *problem << '\n';
        return std::nullopt;
    }
    auto parsed = ParseKeyScript(std::get<ScriptText>(text).Text);
    if (const auto* error = std::get_if<ScriptError>(&parsed)) {
        std::cerr << shown << ':' << error->Line << ": " << error->Message << '\n';
        return std::nullopt;
    }
    const net::Player player = options.HostAt ? net::Player::One : net::Player::Two;
    if (const auto problem = CheckScript(std::get<KeyScript>(parsed), player)) {
        std::cerr << shown << ": " << *problem << '\n';
        return std::nullopt;
    }
    return std::get<KeyScript>(std::move(parsed));
}

// The handshake: the session, or nothing with the exit code in `failure`.
// A host without --code makes one and says it on the standard output.
std::unique_ptr<qv::net::Session> Handshake(const Options& options, const qv::KeyScript& script,
                                            qv::net::NoMatch& failure) {
    using namespace qv;
    const net::StopCheck stop = []() -> std::optional<int> {
        if (const int code = StopSignalExitCode(); code != 0) return code;
        return std::nullopt;
    };
    const std::uint64_t fingerprint = TaggedFingerprint(options.BuildTag);
    if (options.Join)
        return net::JoinMatch(
            {.Host = options.Join->Host, .Port = options.Join->Port, .Fingerprint = fingerprint, .Code = *options.Code},
            stop, failure);
    const net::JoinCode code = options.Code.value_or(net::NewJoinCode());
    std::cout << "code " << net::ShownCode(code) << std::endl;
    const std::optional<TimeOfDay> start = script.Start;
    const net::HostSettings settings{
        .Address = options.HostAt->Host,
        .Port = options.HostAt->Port,
        .Fingerprint = fingerprint,
        .Code = code,
        .StartTime = [start] { return start.value_or(LocalTimeOfDay()); },
        .DelayTicks = options.DelayTicks,
        .Clock = options.Lockstep ? net::MatchClock::Lockstep : net::MatchClock::Rollback,
        .Note = [](const std::string& line) { std::cerr << line << '\n'; },
    };
    return net::HostMatch(settings, stop, failure);
}

void WriteStats(const std::string& path, const qv::net::Session& session, const qv::net::OnlineClock& clock,
                std::chrono::steady_clock::duration handshake, int code) {
    const qv::net::Stalls& stalls = clock.StallsSeen();
    const qv::net::Corrections made = clock.CorrectionsMade();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "{\"clock\":\"" << (session.Clock() == qv::net::MatchClock::Rollback ? "rollback" : "lockstep")
        << "\",\"delay_ticks\":" << int{session.DelayTicks()}
        << ",\"input_delay_ticks\":" << int{session.InputDelayTicks()} << ",\"round_trip_ms\":" << session.RoundTripMs()
        << ",\"handshake_ms\":" << std::chrono::duration_cast<std::chrono::milliseconds>(handshake).count()
        << ",\"wall_s\":" << static_cast<double>(clock.WallNow()) / 1e9 << ",\"stalls\":" << stalls.Count
        << ",\"longest_stall_ms\":" << static_cast<double>(stalls.Longest) / 1e6
        << ",\"stalled_ms\":" << static_cast<double>(stalls.Total) / 1e6 << ",\"corrections\":" << made.Count
        << ",\"ticks_played_again\":" << made.TicksPlayedAgain
        << ",\"most_ticks_played_again\":" << made.MostTicksPlayedAgain << ",\"played_again\":[";
    for (std::size_t ticks = 0; ticks < made.ByTicks.size(); ++ticks)
        out << (ticks > 0 ? "," : "") << made.ByTicks[ticks];
    out << "],\"exit\":" << code << "}\n";
}

int Play(const Options& options) {
    using namespace qv;
    const auto script = ReadOwnScript(options);
    if (!script) return ExitBadInput;
    InstallStopSignals();
    net::NoMatch failure;
    const auto called = std::chrono::steady_clock::now();
    const std::unique_ptr<net::Session> session = Handshake(options, *script, failure);
    if (!session) {
        if (!failure.Line.empty()) std::cerr << failure.Line << '\n';
        return failure.ExitCode;
    }

    const auto began = std::chrono::steady_clock::now();
    // Paced, the network is looked at as often as a window does.
    const std::unique_ptr<net::OnlineClock> online = net::MakeOnlineClock(
        *session, options.Paced,
        [began] {
            return static_cast<MachineTime>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count());
        },
        WindowNetworkStep);
    net::OnlineClock& clock = *online;
    if (auto* rollback = dynamic_cast<net::RollbackClock*>(online.get()); rollback && options.OwnDelayTicks)
        rollback->DelayOwnKeys(*options.OwnDelayTicks);
    netplay::NetplayHost host(clock, script->Events);
    host.StopRequested = [] { return StopSignalExitCode(); };
    host.Limit = options.Until.value_or((script->Events.empty() ? 0 : script->Events.back().When) + IdleLimit);
    Machine pc(host, MachineSettings{.StartTime = session->StartTime()});
    Game game(pc);
    std::optional<OnlineGame> joined(std::in_place, game, clock);
    if (options.SpoilDigest)
        clock.Digest = [&] {
            const std::uint64_t digest = StateDigest(game);
            return pc.InterruptsServed(TimerVector) == options.SpoilDigest ? ~digest : digest;
        };

    // The match's confirmed frames, and those this side showed.
    std::ofstream trace, shown;
    for (auto [file, path, hook] : {std::tuple{&trace, &options.Trace, &clock.OnConfirmedFrame},
                                    std::tuple{&shown, &options.ShownTrace, &clock.OnShownFrame}}) {
        if (path->empty()) continue;
        file->open(*path, std::ios::binary | std::ios::trunc);
        *hook = [file](const std::string& line) { *file << line << '\n'; };
    }
    const int code = RunGame(game);
    joined.reset();
    if (!session->EndLine().empty()) std::cerr << session->EndLine() << '\n';
    const bool disagreed = session->Disagreed();
    session->Finish(host.Now());
    const trace::RunEnd end = trace::EndOfRun(pc, code);
    for (std::ofstream* file : {&trace, &shown})
        if (file->is_open()) *file << trace::EndLine(end) << '\n';

    if (disagreed)
        net::KeepDisagreedMatch(clock.MatchScript(), options.Record);
    else if (!options.Record.empty())
        // As the window's recording: the end line when the program ended by itself.
        std::ofstream(options.Record, std::ios::binary | std::ios::trunc)
            << clock.MatchScript() << (code == 0 ? qv::EndLine(end.When) : std::string());
    if (!options.Stats.empty()) WriteStats(options.Stats, *session, clock, began - called, code);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"One side of an online QUINDRAVOLEX match without a display, its keys from a key script.",
                 "quindravolex-netplay"};
    Options options;
    std::string join, code;
    std::optional<std::string> hostAt;
    double until = 0;
    app.add_option("SCRIPT", options.Script, "this side's key script (the replay tool's format)")->required();
    auto* host = app.add_option("--host", hostAt, "host the match on this UDP port (of this address) and play player 1")
                     ->expected(0, 1)
                     ->type_name("[[ADDRESS:]PORT]")
                     ->default_str(std::to_string(qv::net::DefaultPort));
    auto* joining = app.add_option("--join", join, "join the match at HOST[:PORT] and play player 2");
    auto* coded = app.add_option("--code", code, "the match's code: the joiner's, or the host's instead of a new one");
    host->excludes(joining);
    joining->needs(coded);
    app.add_option("--trace", options.Trace, "write the replay tool's frame trace of the match's confirmed frames");
    app.add_option("--shown-trace", options.ShownTrace,
                   "write the frame trace of the frames this side showed, guesses put right later included");
    app.add_option("--record", options.Record, "write the match's key script");
    app.add_option("--stats", options.Stats,
                   "write the clock, the delay chosen, the stalls and the corrections, as JSON");
    auto* untilOption = app.add_option("--until", until, "leave the match at this machine time (ms)");
    app.add_option("--build-tag", options.BuildTag, "mixed into the game's fingerprint (tests of the refusal)");
    app.add_option("--spoil-digest", options.SpoilDigest,
                   "a test aid: this side's digest after tick N is wrong, as if its machine went astray");
    app.add_option("--delay-ticks", options.DelayTicks,
                   "a test aid: the host uses this input delay (under rollback, of the keys pressed outside play), not "
                   "its choice")
        ->check(CLI::Range(int{qv::net::MinDelayTicks}, int{qv::net::MaxDelayTicks}));
    app.add_option("--own-delay-ticks", options.OwnDelayTicks,
                   "a measuring aid, on the rollback clock: this side's keys act this many ticks after they are "
                   "pressed in play, not the session's input delay")
        ->check(CLI::Range(0, 1));
    app.add_flag("--paced", options.Paced, "pace the machine on the wall clock, as a window does");
    app.add_flag("--lockstep", options.Lockstep,
                 "host the match in lockstep, every key acting after the delay, rather than on the rollback clock")
        ->needs(host);
    try {
        app.parse(argc, argv);
        if (host->count() == 0 && joining->count() == 0) throw CLI::ValidationError("--host or --join is needed");
        if (joining->count() > 0) {
            options.Join = qv::net::ParsePeerAddress(join);
            if (!options.Join) throw CLI::ValidationError("--join wants HOST[:PORT], not '" + join + "'");
        } else {
            options.HostAt = hostAt && !hostAt->empty() ? qv::net::ParseBindAddress(*hostAt)
                                                        : qv::net::PeerAddress{"", qv::net::DefaultPort};
            if (!options.HostAt) throw CLI::ValidationError("--host wants [IPV4-ADDRESS:]PORT, not '" + *hostAt + "'");
        }
        if (coded->count() > 0) {
            options.Code = qv::net::ParseJoinCode(code);
            if (!options.Code) throw CLI::ValidationError("'" + code + "' is not a match's code (like abcd-efgh)");
        }
        if (untilOption->count() > 0) options.Until = static_cast<qv::MachineTime>(until * 1e6);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : ExitBadInput;
    }
    return Play(options);
}
