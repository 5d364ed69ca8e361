// SPDX-License-Identifier: GPL-2.0-or-later
// The page watching a match while it is played (index.html#watch-live=CODE):
// www/watch.js reads the server's stream of the match's key script and hands
// it over piece by piece; the machine plays it on a StreamClock, as the
// window does with --watch -, and the page hears whether the stream is
// awaited, live, late, being caught up with, or cut short.

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "hosts/web/web_host.h"
#include "hosts/web/web_wire.h"

// clang-format off
EM_JS(int, qv_page_watch_live, (), {
    return Module.qvWatchLive ? 1 : 0;
});
EM_JS(void, qv_page_stream_state, (const char* state), {
    if (Module.qvStreamState) Module.qvStreamState(UTF8ToString(state));
});
// clang-format on

namespace qv {
namespace {

// The stream the page hands pieces to: the page calls in by name. Set while
// a host watches it.
ScriptStream* PageStream = nullptr;

}  // namespace

bool PageWatchesLive() { return qv_page_watch_live() != 0; }

void WebHost::WatchStream(StreamClock& clock, ScriptStream& stream) {
    Clock = &clock;
    Streamed = &clock;
    PageStream = &stream;
    SayStream();
}

void WebHost::SayStream() {
    const char* state = Streamed->CutAt() && Streamed->Now() >= *Streamed->CutAt() ? "ended"
                        : !Streamed->Begun()                                       ? "waiting"
                        : Streamed->Late()                                         ? "late"
                        : Streamed->Replaying()                                    ? "catching-up"
                                                                                   : "live";
    if (state == SaidStream) return;
    SaidStream = state;
    qv_page_stream_state(state);
}

void WebHost::WaitForStream(ScriptStream& stream) {
    while (!stream.Reader().Begun() && !stream.Problem() && !stream.Closed()) {
        Present();
        PageNetSleep(static_cast<double>(LongestStreamSleep) / 1e6);
    }
}

}  // namespace qv

// A piece of the stream, as the page read it, and its end.
extern "C" EMSCRIPTEN_KEEPALIVE void qv_watch_stream(const char* text) {
    if (qv::PageStream != nullptr && text != nullptr) qv::PageStream->Give(text);
}

extern "C" EMSCRIPTEN_KEEPALIVE void qv_watch_stream_end() {
    if (qv::PageStream != nullptr) qv::PageStream->GiveEnd();
}
