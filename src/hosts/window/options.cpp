// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/options.h"

#include <CLI/CLI.hpp>

#include <vector>

#include "hosts/key_script/shown_text.h"
#include "hosts/net/enet_link.h"
#include "hosts/net/join_code.h"

namespace qv {
namespace {

constexpr const char* Keys = R"(Keys (by their place on the keyboard, whatever its layout):
  player 1 (red)     Up forward, Down backward, Left and Right turn
  player 2 (green)   H forward, J backward, A and S turn
  Space              leaves the title screen
  Esc                ends the match and shows the result
  Pause              holds the picture, not the cars, until the next key
  Alt+Enter          switches between the window and full screen

Online (two machines, one match; either key set drives your own car):
  quindravolex --host          waits for the other player and plays player 1;
                               it shows the code of the match to give them
  quindravolex --join HOST --code CODE
                               joins the match at HOST and plays player 2
  The default port is UDP 28620; the host must let it in (IPv4 only).
  quindravolex --online http://SERVER/
                               makes a match on the page's server and plays
                               player 1; it shows the link to send the other
                               player, who opens it in a browser (or joins
                               with --join-link); no port to open
  quindravolex --join-link 'http://SERVER/#join=CODE'
                               joins the match of that link as player 2

Pads (the first plugged in drives car 1, the next car 2; see --swap-pads):
  A / cross or right trigger   forward     D-pad or left stick   turn
  B / circle or left trigger   backward    Start Space, Back / Select Esc

Exit status: 0 after a normal end or a closed window, 1 without a display or
when the window is lost, 2 for a bad command line or file, 3 when no online
match came about (no answer, a wrong code, or the two games differ), 4 for a
lost connection (the match standing still for 5 seconds, or the other machine
sending what no game sends), 5 when the two machines' matches differ, 6 after
a normal end when a write to --record, --trace or --tick-log failed (the file
ends at its last whole line), 7 when a watched recording or stream without its
end line was closed, 129, 130 and 143 after SIGHUP, SIGINT and SIGTERM, 203 when the
game's memory cannot be had. See quindravolex(6).)";

}  // namespace

bool HasWebRtc() { return QV_WEBRTC != 0; }

std::variant<WindowOptions, EndAtOnce> ReadWindowOptions(std::span<const char* const> args, std::ostream& out,
                                                         std::ostream& err) {
    CLI::App app{"QUINDRAVOLEX: a two-player arena driving game for one keyboard.", "quindravolex"};
    WindowOptions options;
    auto* record = app.add_option("--record", options.Record,
                                  "write the match to FILE as a key script, for quindravolex-replay or --watch")
                       ->option_text("FILE");
    auto* watch =
        app.add_option("--watch", options.Watch,
                       "play the key script FILE in the window, the keyboard only watching (not with --record or "
                       "online); - watches a live match, a script read from standard input as it is written")
            ->option_text("FILE")
            ->excludes(record);
    app.add_option("--tick-log", options.TickLog, "measuring aid: write when each timer tick was served to FILE")
        ->option_text("FILE");
    app.add_flag("--swap-pads", options.SwapPads, "the first pad plugged in drives car 2, the second car 1");
    std::optional<std::string> hostAt;
    std::string join;
    std::string code;
    auto* host = app.add_option("--host", hostAt,
                                "host an online match on UDP port PORT (" + std::to_string(net::DefaultPort) +
                                    " unless given), on this machine's ADDRESS only if given, and play player 1")
                     ->expected(0, 1)
                     ->option_text("[[ADDRESS:]PORT]");
    auto* joining = app.add_option("--join", join,
                                   "join the online match at HOST (port " + std::to_string(net::DefaultPort) +
                                       " unless given) as player 2")
                        ->option_text("HOST[:PORT]");
    auto* coded =
        app.add_option("--code", code, "the code of the match to join, which its host shows")->option_text("CODE");
    auto* online = app.add_option("--online", options.Online,
                                  "make an online match on the page's server at URL, for a page or a window to "
                                  "join by its link, and play player 1")
                       ->option_text("URL");
    auto* joinLink = app.add_option("--join-link", options.JoinLink,
                                    "join the online match of the page's LINK (ending in #join=CODE) as player 2")
                         ->option_text("LINK");
    auto* lockstep = app.add_flag("--lockstep", options.Lockstep,
                                  "measuring aid: host the match (--host or --online) in lockstep, every key acting "
                                  "after the input delay, rather than each player's own keys at once");
    host->excludes(joining);
    joining->needs(coded);
    coded->needs(joining);
    for (auto* server : {online, joinLink}) {
        for (auto* other : {host, joining, coded}) server->excludes(other);
    }
    online->excludes(joinLink);
    // An online match is played, not watched.
    watch->excludes(host)->excludes(joining)->excludes(online)->excludes(joinLink);
    app.add_option("--trace", options.Trace,
                   "testing aid: write quindravolex-replay's frame trace of the match to FILE")
        ->option_text("FILE");
    app.add_option("--shown-trace", options.ShownTrace,
                   "testing aid: write the trace of the frames actually shown to FILE (online, also those put right "
                   "after a late key of the other player)")
        ->option_text("FILE");
    app.set_help_flag("-h,--help", "show this help and exit");
    app.set_version_flag("--version", "quindravolex " QV_VERSION, "show the version and exit");
    app.footer(Keys);
    // The help as a person reads it: each option's value named once, the
    // options that exclude each other said in words in their descriptions.
    app.get_formatter()->column_width(22);
    app.get_formatter()->label("OPTIONS", "OPTION...");
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);
            return EndAtOnce{0};
        }
        // The message quotes the arguments, which may hold control bytes.
        err << "quindravolex: " << ShownText(e.what(), 300) << " (see quindravolex --help)\n";
        return EndAtOnce{ExitBadCommandLine};
    }
    // The host chooses the clock for both: only a side that hosts may ask.
    if (lockstep->count() > 0 && host->count() == 0 && online->count() == 0) {
        err << "quindravolex: --lockstep requires --host or --online (see quindravolex --help)\n";
        return EndAtOnce{ExitBadCommandLine};
    }
    if ((online->count() > 0 || joinLink->count() > 0) && !HasWebRtc()) {
        err << "quindravolex: this build has no WebRTC, so it cannot play "
            << (online->count() > 0 ? "--online" : "--join-link")
            << " (build it with -DQV_WEBRTC=ON, as ./play does)\n";
        return EndAtOnce{ExitBadCommandLine};
    }
    if (host->count() > 0) {
        options.HostAt = hostAt && !hostAt->empty() ? net::ParseBindAddress(*hostAt)
                                                    : net::PeerAddress{"", net::DefaultPort};
        if (!options.HostAt) {
            err << "quindravolex: --host wants [IPV4-ADDRESS:]PORT, not " << Quoted(*hostAt)
                << " (see quindravolex --help)\n";
            return EndAtOnce{ExitBadCommandLine};
        }
    }
    if (joining->count() > 0) {
        options.Join = net::ParsePeerAddress(join);
        if (!options.Join) {
            err << "quindravolex: --join wants HOST[:PORT], not " << Quoted(join) << " (see quindravolex --help)\n";
            return EndAtOnce{ExitBadCommandLine};
        }
        const auto parsed = net::ParseJoinCode(code);
        if (!parsed) {
            err << "quindravolex: " << Quoted(code) << " is not a match's code: its host shows one like abcd-efgh\n";
            return EndAtOnce{ExitBadCommandLine};
        }
        options.Code = *parsed;
    }
    return options;
}

}  // namespace qv
