#include "hosts/web/web_host.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "hosts/scripted/key_script.h"
#include "hosts/shared/dac_colours.h"
#include "hosts/web/keymap.h"

// The page side (www/page.js) draws, shows the stage and the end; these only
// hand things over, so the host runs on any page that leaves them out.
EM_JS(void, qv_page_present, (const std::uint8_t* rgba, int size), {
    if (Module.qvPresent) Module.qvPresent(HEAPU8.subarray(rgba, rgba + size));
});
EM_JS(void, qv_page_stage, (const char* name), {
    if (Module.qvStage) Module.qvStage(UTF8ToString(name));
});
EM_JS(void, qv_page_ended, (int code), {
    if (Module.qvEnded) Module.qvEnded(code);
});
EM_JS(void, qv_page_recorded, (const char* line), {
    if (Module.qvRecorded) Module.qvRecorded(UTF8ToString(line));
});
// Sleeps until `ms` have passed or a key event wakes it; the browser runs
// meanwhile.
EM_ASYNC_JS(void, qv_page_wait, (double ms), {
    await new Promise(function(resolve) {
        var timer = 0;
        function done() {
            clearTimeout(timer);
            Module.qvWake = null;
            resolve();
        }
        timer = setTimeout(done, ms);
        Module.qvWake = done;
    });
});
EM_JS(void, qv_page_wake, (), {
    if (Module.qvWake) Module.qvWake();
});

namespace qv {
namespace {

MachineTime PageNanoseconds() {
    return static_cast<MachineTime>(emscripten_get_now() * 1e6);
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* host) {
    return static_cast<WebHost*>(host)->PageKey(event->code, type == EMSCRIPTEN_EVENT_KEYDOWN, event->repeat != 0,
                                                event->ctrlKey != 0 || event->metaKey != 0)
               ? EM_TRUE
               : EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* host) {
    static_cast<WebHost*>(host)->PageFocusLost();
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* host) {
    if (event->hidden != 0) static_cast<WebHost*>(host)->PageFocusLost();
    return EM_FALSE;
}

// F1 to F12 stay the browser's: reload, full screen, its developer tools.
bool IsFunctionKey(std::string_view code) {
    return code.size() >= 2 && code[0] == 'F' && code[1] >= '0' && code[1] <= '9';
}

constexpr std::size_t RgbaSize = VideoMemorySize * 4;
// A sleep is cut into slices no longer than this, so that the page's clock
// is read often enough to tell a held-up page from a sleeping one.
constexpr MachineTime LongestSleep = Milliseconds(100);

}  // namespace

WebHost::WebHost() : Pace(PageNanoseconds()), Rgba(RgbaSize, 0) {
    // On the window, so the keys work wherever the page's focus is.
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, this, EM_TRUE, &OnKey);
    emscripten_set_keyup_callback(window, this, EM_TRUE, &OnKey);
    emscripten_set_blur_callback(window, this, EM_TRUE, &OnBlur);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, &OnVisibility);
}

WebHost::~WebHost() {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_TRUE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
}

MachineTime WebHost::Now() {
    return Pace.Now();
}

void WebHost::Record(TimeOfDay start) {
    Recording = true;
    qv_page_recorded(StartLine(start).c_str());
}

void WebHost::Watch(std::vector<ScriptEvent> events) {
    Timeline = KeyTimeline(std::move(events));
    Watching = true;
}

// Machine time moves only here: the page sleeps until the wall moment of the
// wait's end, which a key event arriving meanwhile brings forward. A hidden
// tab's slowed timers wake it late, and the lateness is slipped.
void WebHost::WaitUntil(Machine& machine, MachineTime deadline) {
    MachineTime end = Timeline.WaitEnd(deadline);
    for (;;) {
        end = Timeline.WaitEnd(deadline);
        const MachineTime left = Pace.WallAt(end) - PageNanoseconds();
        if (left <= 0) break;
        qv_page_wait(static_cast<double>(std::min(left, LongestSleep)) / 1e6);
    }
    Pace.Arrive(end, PageNanoseconds());
    Timeline.Deliver(machine, Pace.Now());
}

// Key events arrive only while the program sleeps; they wait in the timeline
// for the machine time they were stamped with.
MachineTime WebHost::Poll(Machine&) {
    return Pace.Now();
}

void WebHost::KeyChanged(PcKey key, bool down) {
    if (Watching) return;
    ScriptEvent event{Pace.Stamp(PageNanoseconds()), down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, key, 0};
    if (Recording) qv_page_recorded(EventLine(event).c_str());
    Timeline.Add(event);
    qv_page_wake();
}

bool WebHost::PageKey(std::string_view code, bool down, bool repeat, bool commandHeld) {
    const auto key = PcKeyForCode(code);
    if (!key) return false;
    // A key already down sends no second make code: repeats are the
    // machine's keyboard's job.
    if (!repeat) {
        if (down && (Held.insert({key->Code, key->Extended}).second || key->Pause)) KeyChanged(*key, true);
        if (!down && Held.erase({key->Code, key->Extended}) != 0) KeyChanged(*key, false);
    }
    // The browser keeps its shortcuts; every other key is the game's.
    return !commandHeld && !IsFunctionKey(code);
}

// No car drives on by itself while the page is elsewhere.
void WebHost::PageFocusLost() {
    for (const auto& [code, extended] : Held) KeyChanged(PcKey{code, extended, false}, false);
    Held.clear();
}

void WebHost::Show(const Machine& machine) {
    const auto& screen = machine.Screen();
    const auto& dac = machine.Dac();
    const std::uint8_t mode = machine.VideoMode();
    // An unchanged frame is not drawn again.
    if (Shown.TakeIfChanged(machine)) {
        std::array<std::array<std::uint8_t, 4>, 256> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            for (std::size_t c = 0; c < 3; ++c) colours[i][c] = ExpandDacValue(dac[i * 3 + c]);
            colours[i][3] = 0xFF;
        }
        // The text screen is not modelled; it shows black.
        constexpr std::array<std::uint8_t, 4> Black{0, 0, 0, 0xFF};
        for (std::size_t p = 0; p < VideoMemorySize; ++p)
            std::memcpy(&Rgba[p * 4], mode == GraphicsMode ? colours[screen[p]].data() : Black.data(), 4);
        qv_page_present(Rgba.data(), static_cast<int>(Rgba.size()));
    }
    if (OnShow) OnShow(machine, Pace.Now());
}

void WebHost::Announce(const char* stage) {
    if (AnnouncedStage != nullptr && std::strcmp(stage, AnnouncedStage) == 0) return;
    AnnouncedStage = stage;
    qv_page_stage(stage);
}

void WebHost::Ended(int exitCode) {
    qv_page_ended(exitCode);
}

}  // namespace qv
