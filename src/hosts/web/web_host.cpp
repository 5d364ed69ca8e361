// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_host.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "hosts/key_script/key_script.h"
#include "hosts/net/online_clock.h"
#include "hosts/shared/dac_colours.h"
#include "hosts/web/keymap.h"
#include "hosts/web/web_wire.h"

// The page side (www/page.js) draws, shows the stage and the end; these only
// hand things over, so the host runs on any page that leaves them out.
// clang-format off
EM_JS(void, qv_page_present, (const std::uint32_t* rgba, int size), {
    if (Module.qvPresent) Module.qvPresent(HEAPU8.subarray(rgba, rgba + size));
});
EM_JS(void, qv_page_stage, (const char* name), {
    if (Module.qvStage) Module.qvStage(UTF8ToString(name));
});
EM_JS(void, qv_page_ended, (int code), {
    if (Module.qvEnded) Module.qvEnded(code);
});
// Which Gamepad API pad drives car 1 and car 2 (-1: none).
EM_JS(void, qv_page_pads, (int car1, int car2), {
    if (Module.qvPads) Module.qvPads(car1, car2);
});
EM_JS(void, qv_page_recorded, (const char* line), {
    if (Module.qvRecorded) Module.qvRecorded(UTF8ToString(line));
});
// How far the recording is known: its horizon line, for the match's stream.
EM_JS(void, qv_page_horizon, (const char* line), {
    if (Module.qvHorizon) Module.qvHorizon(UTF8ToString(line));
});
// Sleeps `ms` (rounded up: timers cut the fraction off, and a wake-up too
// early would need a second one), or until a key event wakes it sooner; the
// browser runs meanwhile. A hidden tab sleeps until it is shown again.
EM_ASYNC_JS(void, qv_page_sleep, (double ms), {
    await new Promise(function(resolve) {
        var timer = 0;
        function shown() {
            if (!document.hidden) done();
        }
        function done() {
            clearTimeout(timer);
            document.removeEventListener('visibilitychange', shown);
            Module.qvWake = null;
            resolve();
        }
        document.addEventListener('visibilitychange', shown);
        if (!document.hidden) timer = setTimeout(done, Math.ceil(ms));
        Module.qvWake = done;
    });
});
// A key of this page's player went down or up, as a line of a key script
// at the machine time it was pressed (a testing aid: with the recording's
// stamp, how long the key took to act).
EM_JS(void, qv_page_pressed, (const char* line), {
    if (Module.qvPressed) Module.qvPressed(UTF8ToString(line));
});
EM_JS(int, qv_page_wants_presses, (), {
    return Module.qvPressed ? 1 : 0;
});
EM_JS(void, qv_page_wake, (), {
    if (Module.qvWake) Module.qvWake();
});
// clang-format on

namespace qv {
namespace {

// A page time (performance.now's clock, which events' timeStamp and pads'
// timestamp share), from the page's milliseconds.
MachineTime PageTime(double milliseconds) { return static_cast<MachineTime>(milliseconds * 1e6); }

MachineTime PageNanoseconds() { return PageTime(emscripten_get_now()); }

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* host) {
    return static_cast<WebHost*>(host)->PageKey(event->code, type == EMSCRIPTEN_EVENT_KEYDOWN, event->repeat != 0,
                                                event->ctrlKey != 0 || event->metaKey != 0, PageTime(event->timestamp))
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

// The host the page's pads and touch controls go to: the page calls in by
// name, with no way to hand over a pointer. Set while the host lives.
WebHost* PadHost = nullptr;

// The page wakes no more often than a 60 Hz display shows frames: the game's
// 70 frames a second and its shorter waits are computed in bursts, and the
// newest frame is shown. While the picture stands still (the title, a match
// nobody drives), it wakes half as often: a wait then ends up to two frames
// late, still within the paced clock's slip threshold, and the first frame
// that changes on its own shows up to a frame later. A key event ends the
// quiet at once.
constexpr MachineTime WakeInterval = Seconds(1) / 60;
constexpr MachineTime QuietInterval = 2 * WakeInterval;
static_assert(QuietInterval < PacedClock::SlipThreshold);
// Wake-ups without a changed frame before the page counts as quiet.
constexpr int QuietAfter = 6;

}  // namespace

WebHost::WebHost() {
    Local.OnRecorded = [this](const ScriptEvent& event) { RecordLine(event); };
    // On the window, so the keys work wherever the page's focus is.
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, this, EM_TRUE, &OnKey);
    emscripten_set_keyup_callback(window, this, EM_TRUE, &OnKey);
    emscripten_set_blur_callback(window, this, EM_TRUE, &OnBlur);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, &OnVisibility);
    PadHost = this;
}

WebHost::~WebHost() {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_TRUE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
    PadHost = nullptr;
}

MachineTime WebHost::WallNow() { return PageNanoseconds(); }

MachineTime WebHost::Now() { return Clock->Now(); }

void WebHost::Record(TimeOfDay start) {
    Recording = true;
    qv_page_recorded(StartLine(start).c_str());
}

void WebHost::RecordLine(const ScriptEvent& event) {
    if (Recording) qv_page_recorded(EventLine(event).c_str());
}

void WebHost::Watch(std::vector<ScriptEvent> events) { Local.Watch(std::move(events)); }

// Machine time moves only here. A wait whose wall moment has come ends at
// once, so the program runs up to the present through every wait due. One
// still ahead sleeps until its moment, but the page wakes at most once a
// display frame: a wait ends up to a frame late (two while the picture stands
// still), within the clock's slip threshold, so rates stay exact. A key event
// wakes it at once and brings the wait's end forward to its stamp. A tab
// hidden for longer slips the time it was away. Online, the clock names how
// long a sleep may be: a tick, so that the other page hears from this one on
// time, also from a hidden tab.
void WebHost::WaitUntil(Machine& machine, MachineTime deadline) {
    if (Streamed) {
        // Caught up: the present is shown at once, even before the program
        // draws again.
        if (PictureBehind && !Streamed->Replaying()) {
            PictureBehind = false;
            if (Shown.TakeIfChanged(machine)) ShownPending = true;
        }
        SayStream();
        if (const auto cut = Streamed->CutAt(); cut && Streamed->Now() >= *cut)
            return machine.RequestAbnormalEnd(ExitStreamCut);
    }
    WaitOnClock(*Clock, *this, machine, deadline);
    // A replay has reached the present: the frame it drew last is the one to
    // see, compared once rather than each frame played again. It waits for
    // the next frame, due within a refresh, which shows the same match: the
    // display would show one of the two at most.
    if (Online != nullptr && Online->TakeCaughtUp() && Shown.TakeIfChanged(machine))
        ShownPending = ReplayedFrame = true;
}

// The page runs only while the program sleeps, in a wait: it has the
// recording's horizon as of the wait's start, when every event before it is
// recorded.
void WebHost::WaitBegins(MachineTime wallEnd) {
    static_cast<void>(wallEnd);
    if (Online == nullptr || !Recording) return;
    if (const MachineTime known = Online->RecordedBefore(); known != SaidHorizon) {
        SaidHorizon = known;
        qv_page_horizon(HorizonLine(known).c_str());
    }
}

std::optional<int> WebHost::StopAsked() {
    if (EndWanted && EndWanted()) return 0;
    return std::nullopt;
}

void WebHost::SleepToward(MachineTime wallEnd, std::optional<MachineTime> longest) {
    const MachineTime now = PageNanoseconds();
    if (longest) {
        if (!ReplayedFrame) Present();
        PageNetSleep(static_cast<double>(std::min(wallEnd - now, *longest)) / 1e6);
        return;
    }
    QuietWakes = Present() ? 0 : QuietWakes + 1;
    const MachineTime interval = QuietWakes >= QuietAfter ? QuietInterval : WakeInterval;
    const MachineTime wake = std::max(wallEnd, LastWake + interval);
    qv_page_sleep(static_cast<double>(wake - now) / 1e6);
    LastWake = PageNanoseconds();
}

// Key events arrive only while the program sleeps; they wait in the clock
// for the machine time they were stamped with.
MachineTime WebHost::Poll(Machine& machine) {
    Clock->Entered(machine);
    return Now();
}

// A key goes down for the machine when the first source presses it and up
// when the last one lets go: a key already down sends no second make code,
// repeats being the machine's keyboard's job. Pause, which sends nothing
// when let go, is sent at every press.
void WebHost::SendKey(KeySource source, PcKey key, bool down, std::optional<MachineTime> happened) {
    if (down ? Keys.Press(source, key) || key.Pause : Keys.Release(source, key)) KeyChanged(key, down, happened);
}

void WebHost::KeyChanged(PcKey key, bool down, std::optional<MachineTime> happened) {
    const auto own = Clock->OwnKey(key);
    const MachineTime now = PageNanoseconds();
    const ScriptEvent event{0, down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, own.value_or(key), 0};
    const MachineTime at = std::min(happened.value_or(now), now);
    if (!own || !Clock->Press(event, at)) return;
    if (qv_page_wants_presses() != 0) {
        // The wall clock is the machine's plus an offset: the press's
        // machine time, which its stamp may come after.
        ScriptEvent pressed = event;
        pressed.When = at - (Clock->WallAt(Clock->Now()) - Clock->Now());
        qv_page_pressed(EventLine(pressed).c_str());
    }
    QuietWakes = 0;
    qv_page_wake();
}

bool WebHost::PageKey(std::string_view code, bool down, bool repeat, bool commandHeld, MachineTime happened) {
    const auto key = PcKeyForCode(code);
    if (!key) return false;
    if (!repeat) SendKey(KeySource::Keyboard, *key, down, happened);
    // The browser keeps its shortcuts; every other key is the game's.
    return !commandHeld && !IsFunctionKey(code);
}

// No car drives on by itself while the page is elsewhere; a key a pad still
// holds stays down.
void WebHost::PageFocusLost() {
    for (const KeySource source : {KeySource::Keyboard, KeySource::Touch})
        Keys.ReleaseAll(source, [this](PcKey key) { KeyChanged(key, false); });
}

void WebHost::PageTouch(std::string_view code, bool down, MachineTime happened) {
    if (const auto key = PcKeyForCode(code)) SendKey(KeySource::Touch, *key, down, happened);
}

void WebHost::PagePad(PadId index, const PadState& state, MachineTime happened) {
    const PadKeyChange change = [this, happened](KeySource source, PcKey key, bool down) {
        SendKey(source, key, down, happened);
    };
    Pads.Plug(index, change);
    Pads.Update(index, state, change);
    AnnouncePads();
}

void WebHost::PagePadGone(PadId index) {
    Pads.Unplug(index, [this](KeySource source, PcKey key, bool down) { SendKey(source, key, down); });
    AnnouncePads();
}

void WebHost::AnnouncePads() {
    const std::array<std::optional<PadId>, 2> now{Pads.PadOf(0), Pads.PadOf(1)};
    if (now == AnnouncedPads) return;
    AnnouncedPads = now;
    qv_page_pads(now[0].value_or(-1), now[1].value_or(-1));
}

// A changed frame is kept until the program sleeps: of the frames made in
// one burst, only the last can be seen.
void WebHost::Show(const Machine& machine) {
    // The clock counts the frames played again too, and a watch catching up
    // traces the frames it does not show.
    if (OnShow) OnShow(machine, Now());
    // Ticks played again are not seen: only the present is shown.
    if (Clock->Replaying()) {
        PictureBehind = true;
        return;
    }
    ReplayedFrame = false;
    if (Shown.TakeIfChanged(machine)) ShownPending = true;
}

bool WebHost::Present() {
    if (!ShownPending) return false;
    ShownPending = false;
    ConvertFrame(Shown.Screen, Shown.Dac, Shown.Mode, RgbaBytes, *Pixels);
    qv_page_present(Pixels->data(), static_cast<int>(Pixels->size() * sizeof(std::uint32_t)));
    return true;
}

void WebHost::Announce(const char* stage) {
    if (AnnouncedStage != nullptr && std::strcmp(stage, AnnouncedStage) == 0) return;
    AnnouncedStage = stage;
    qv_page_stage(stage);
}

void WebHost::Ended(int exitCode) {
    Present();
    qv_page_ended(exitCode);
}

}  // namespace qv

// The page's pads, as www/page.js reads them from the Gamepad API. Buttons:
// bit 0 south, 1 east, 2 start, 3 back, 4 d-pad left, 5 d-pad right; the
// stick and the triggers in PadState's ranges; `happened` is the pad's
// timestamp, in the page's milliseconds. Returns whether a host took the
// state (none does before the program starts or after it ends).
extern "C" EMSCRIPTEN_KEEPALIVE int qv_pad(int index, int buttons, int stickX, int leftTrigger, int rightTrigger,
                                           double happened) {
    if (qv::PadHost == nullptr) return 0;
    qv::PadState state;
    state.South = (buttons & 1) != 0;
    state.East = (buttons & 2) != 0;
    state.Start = (buttons & 4) != 0;
    state.Back = (buttons & 8) != 0;
    state.DpadLeft = (buttons & 16) != 0;
    state.DpadRight = (buttons & 32) != 0;
    state.StickX = static_cast<std::int16_t>(std::clamp(stickX, -32768, 32767));
    state.LeftTrigger = static_cast<std::int16_t>(std::clamp(leftTrigger, 0, 32767));
    state.RightTrigger = static_cast<std::int16_t>(std::clamp(rightTrigger, 0, 32767));
    qv::PadHost->PagePad(index, state, qv::PageTime(happened));
    return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void qv_pad_gone(int index) {
    if (qv::PadHost != nullptr) qv::PadHost->PagePadGone(index);
}

// A touch control pressed or let go, named by the KeyboardEvent.code of its
// key, at `happened`: the pointer event's timeStamp, in the page's
// milliseconds. Returns whether a host took it.
extern "C" EMSCRIPTEN_KEEPALIVE int qv_touch(const char* code, int down, double happened) {
    if (qv::PadHost == nullptr || code == nullptr) return 0;
    qv::PadHost->PageTouch(code, down != 0, qv::PageTime(happened));
    return 1;
}
