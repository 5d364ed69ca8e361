// SPDX-License-Identifier: GPL-2.0-or-later
// QUINDRAVOLEX on a web page.

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "flow/match_digests.h"
#include "flow/program.h"
#include "hosts/key_script/key_script.h"
#include "hosts/net/online_clock.h"
#include "hosts/shared/local_time.h"
#include "hosts/web/page_handshake.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_wire.h"
#include "online_game/online_game.h"
#include "trace/trace_writer.h"

// The script the page asks to watch: its size in bytes with the final NUL,
// or 0 for none; then a copy of it into `text`.
// clang-format off
EM_JS(int, qv_page_watch_size, (), {
    return typeof Module.qvWatchScript === 'string' ? lengthBytesUTF8(Module.qvWatchScript) + 1 : 0;
});
EM_JS(void, qv_page_watch_copy, (char* text, int size), {
    stringToUTF8(Module.qvWatchScript, text, size);
});
// Whether the page takes the replay tool's frame trace (a testing aid).
EM_JS(int, qv_page_wants_trace, (), {
    return Module.qvTrace ? 1 : 0;
});
EM_JS(void, qv_page_trace, (const char* line), {
    Module.qvTrace(UTF8ToString(line));
});
// Online, beside it: the frames the player actually saw, guessed ones
// included (the trace holds the confirmed ones only).
EM_JS(void, qv_page_shown, (const char* line), {
    if (Module.qvShownTrace) Module.qvShownTrace(UTF8ToString(line));
});
// The script cannot be played: its first line that cannot be read. The page
// words the refusal itself, as a file picked by mistake may hold anything.
EM_JS(void, qv_page_refused, (int line), {
    if (Module.qvRefused) Module.qvRefused(line);
});
// An online match begins: the recording and the trace start afresh.
EM_JS(void, qv_page_restart, (), {
    if (Module.qvRestart) Module.qvRestart();
});
// The recording's last line, for a match that did not end by itself.
EM_JS(void, qv_page_record_end, (const char* line), {
    if (Module.qvRecorded) Module.qvRecorded(UTF8ToString(line));
});
// A match that ended by itself: when, for its watchers' stream.
EM_JS(void, qv_page_match_over, (const char* line), {
    if (Module.qvMatchOver) Module.qvMatchOver(UTF8ToString(line));
});
// clang-format on

namespace {

// The page shows these as the body's data-stage, for the browser test.
const char* StageName(qv::Stage stage) {
    switch (stage) {
        case qv::Stage::Starting: return "starting";
        case qv::Stage::Title: return "title";
        case qv::Stage::Preparing: return "preparing";
        case qv::Stage::Playing: return "playing";
        case qv::Stage::Result: return "result";
        case qv::Stage::SecondKey: return "second-key";
        case qv::Stage::Restoring: return "restoring";
        case qv::Stage::Ended: return "ended";
    }
    return "unknown";
}

// The script the page gave to watch; nothing when it gave none, or when it
// cannot be read, having told the page why.
std::optional<qv::KeyScript> WatchScript(bool& refused) {
    const int size = qv_page_watch_size();
    if (size == 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    qv_page_watch_copy(text.data(), size);
    text.pop_back();
    auto parsed = qv::ParseKeyScript(text);
    if (const auto* error = std::get_if<qv::ScriptError>(&parsed)) {
        qv_page_refused(static_cast<int>(std::min<std::size_t>(error->Line, INT_MAX)));
        refused = true;
        return std::nullopt;
    }
    return std::get<qv::KeyScript>(std::move(parsed));
}

bool PageTraced() { return qv_page_wants_trace() != 0; }

// The page's frame trace, when the page takes it.
qv::trace::ShowHook PageTrace(qv::Game& game) {
    if (!PageTraced()) return nullptr;
    return qv::trace::TraceFrames(game, [](const std::string& line) { qv_page_trace(line.c_str()); });
}

// Runs `game` on `host`, telling the page its stages, and `frame` every
// frame shown; the exit code. A traced run's trace ends with how it ended.
int RunOnPage(qv::WebHost& host, qv::Machine& pc, qv::Game& game, const qv::trace::ShowHook& frame, bool traced) {
    host.OnShow = [&](const qv::Machine& machine, qv::MachineTime when) {
        host.Announce(StageName(game.Progress));
        if (frame) frame(machine, when);
    };
    const int code = qv::RunGame(game);
    host.OnShow = nullptr;
    if (traced) qv_page_trace(qv::trace::EndLine(qv::trace::EndOfRun(pc, code)).c_str());
    return code;
}

// A match with the other page the page is connected to, from the handshake
// to the end; its exit code. The page hears how it ended.
int OnlineMatch(bool again) {
    qv_page_restart();
    const qv::PageMatchSettings agree{
        .Local = qv::PageNetRole() == 1 ? qv::net::Player::One : qv::net::Player::Two,
        .Fingerprint = qv::ProgramFingerprint(),
        .StartTime = qv::LocalTimeOfDay(),
        .Clock = qv::PageNetLockstepAsked() ? qv::net::MatchClock::Lockstep : qv::net::MatchClock::Rollback,
        .Again = again};
    qv::net::NoMatch failure;
    const auto session = qv::AgreeOnPageMatch(agree, failure);
    if (!session) {
        // The page says why, and offers what the player can do next.
        qv::PageNetEnded(failure.Reason);
        qv::WebHost host;
        host.Announce(StageName(qv::Stage::Ended));
        host.Ended(failure.ExitCode);
        return failure.ExitCode;
    }
    // The clock the host's page chose.
    qv::PageNetStarted(session->Clock() == qv::net::MatchClock::Rollback, session->InputDelayTicks(),
                       session->RoundTripMs());
    qv::WebHost host;
    const auto clock = qv::net::MakeOnlineClock(*session, true, &qv::WebHost::WallNow, qv::net::TickPeriod);
    host.PlayOnline(*clock);
    host.Record(session->StartTime());
    qv::MachineSettings settings;
    settings.StartTime = session->StartTime();
    qv::Machine pc(host, settings);
    qv::Game game(pc);
    const qv::OnlineGame joined(game, *clock);
    // The trace is of the confirmed frames, the shown trace of those the
    // player saw; the clock counts the frames shown, which numbers them.
    const bool traced = PageTraced();
    if (traced) {
        clock->OnConfirmedFrame = [](const std::string& line) { qv_page_trace(line.c_str()); };
        clock->OnShownFrame = [](const std::string& line) { qv_page_shown(line.c_str()); };
    }
    const int code = RunOnPage(
        host, pc, game,
        [&clock](const qv::Machine& machine, qv::MachineTime) {
            if (machine.VideoMode() == qv::GraphicsMode) clock->Shown();
        },
        traced);
    qv::PageNetStalls(clock->StallsSeen());
    qv::PageNetCorrections(clock->CorrectionsMade());
    qv::PageNetEnded(session->Ended() ? session->EndReason() : qv::net::MatchEnd::Played);
    // Why, in the session's own words, for the page's console.
    if (!session->EndLine().empty()) std::fprintf(stderr, "%s\n", session->EndLine().c_str());
    // A match played to its end gives the other page its last word; one
    // stopped short ends its recording where it stopped, so that it replays
    // to that moment and no further: as far as its keys are final.
    if (game.Progress == qv::Stage::Ended) {
        session->Finish(clock->Now());
        qv_page_match_over(qv::EndLine(pc.Now()).c_str());
    } else {
        qv_page_record_end(qv::EndLine(std::min(pc.Now(), clock->RecordedBefore())).c_str());
        session->Leave();
    }
    host.Announce(StageName(qv::Stage::Ended));
    host.Ended(code);
    return code;
}

// Online matches with the other page, one after another while both players
// ask for another (the page offers none once the other player left).
int PlayOnline() {
    for (bool again = false;; again = true) {
        const int code = OnlineMatch(again);
        if (code != 0 || !qv::PageNetAgain()) return code;
    }
}

// A match watched while it is played, from the stream the page hands over;
// its exit code. The stream's first event gives the start time.
int WatchLive() {
    qv::ScriptStream stream("the match's stream");
    qv::WebHost host;
    qv::StreamClock clock(stream, &qv::WebHost::WallNow, qv::WebHost::LongestStreamSleep);
    host.WatchStream(clock, stream);
    host.WaitForStream(stream);
    if (stream.Problem() || !stream.Reader().Begun()) {
        const int code = stream.Problem() ? 2 : qv::ExitStreamCut;
        host.Announce(StageName(qv::Stage::Ended));
        host.Ended(code);
        return code;
    }
    qv::MachineSettings settings;
    settings.StartTime = stream.Reader().Script().Start.value_or(qv::TimeOfDay{});
    qv::Machine pc(host, settings);
    qv::Game game(pc);
    const int code = RunOnPage(host, pc, game, PageTrace(game), PageTraced());
    host.Announce(StageName(qv::Stage::Ended));
    host.Ended(code);
    return code;
}

// What PlayHere returns when the page's own game ended for an online match.
constexpr int TurnedOnline = -1;

// The game at this page's keyboard, or a script watched; its exit code, or
// TurnedOnline.
int PlayHere() {
    bool refused = false;
    auto watched = WatchScript(refused);
    if (refused) return 2;
    qv::WebHost host;
    qv::MachineSettings settings;
    settings.StartTime = qv::LocalTimeOfDay();
    if (watched) {
        // As the replay tool starts a script without a start line.
        settings.StartTime = watched->Start.value_or(qv::TimeOfDay{});
        host.Watch(std::move(watched->Events));
    } else {
        host.Record(settings.StartTime);
    }
    // The page plays here until it is connected to another page for an
    // online match.
    if (!watched) host.EndWanted = [] { return qv::PageNetRole() != 0; };
    qv::Machine pc(host, settings);
    qv::Game game(pc);
    const int code = RunOnPage(host, pc, game, PageTrace(game), PageTraced());
    if (host.EndWanted && host.EndWanted()) return TurnedOnline;
    host.Announce(StageName(qv::Stage::Ended));
    host.Ended(code);
    return code;
}

}  // namespace

int main() {
    if (qv::PageWatchesLive()) return WatchLive();
    const int code = PlayHere();
    return code == TurnedOnline ? PlayOnline() : code;
}
