// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "hosts/key_script/shown_text.h"
#include "hosts/shared/stop_signals.h"
#include "hosts/window/keymap.h"
#include "hosts/window/scheduling.h"
#include "hosts/window/x_errors.h"

namespace qv {
namespace {

// The event queue is slept on until this long before a deadline; the rest
// is the clock's precise wait. Its wake-ups have millisecond steps.
constexpr MachineTime EventSleepMargin = Milliseconds(1);
// Input is looked at no more often than this while the program runs.
constexpr MachineTime PollInterval = Milliseconds(1);
// Stop signals are looked at at least this often while the program waits.
constexpr MachineTime LongestSleep = Milliseconds(100);
// A present ends with a round trip to the display server, which a busy
// machine may keep waiting for a few milliseconds: presents keep this far
// from the next deadline.
constexpr MachineTime PresentMargin = Milliseconds(3);
constexpr MachineTime TitleInterval = Seconds(1);
// Starting the pads takes a few milliseconds: it waits for a wait this long.
constexpr MachineTime PadStartRoom = Milliseconds(10);
// A recording cut short stops this long after its last event: a whole one
// ends the program sooner after its last key.
constexpr MachineTime CutRecordingGrace = Seconds(1);
// The desktop entry's name, which the window's class must match.
constexpr const char* AppId = "org.quindravolex.Quindravolex";

// SDL drivers that show nothing: a game nobody can see or close would run on.
bool Invisible(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

// Without any of these the Wayland client library cannot connect and only
// complains on stderr.
bool WaylandReachable() {
    return SDL_getenv("WAYLAND_DISPLAY") != nullptr || SDL_getenv("WAYLAND_SOCKET") != nullptr ||
           SDL_getenv("XDG_RUNTIME_DIR") != nullptr;
}

// The display a driver tried, for the message when none opened.
std::string DisplayTried(const char* driver) {
    const char* variable = std::strcmp(driver, "x11") == 0       ? "DISPLAY"
                           : std::strcmp(driver, "wayland") == 0 ? "WAYLAND_DISPLAY"
                                                                 : nullptr;
    if (variable == nullptr) return "";
    const char* value = SDL_getenv(variable);
    return value != nullptr ? " on '" + ShownText(value, 100) + "'" : std::string(" (") + variable + " is not set)";
}

// Starts SDL's video on the first driver that shows a window. Left to itself
// SDL would fall back on one that shows nothing, and the game would run on
// unseen; SDL_VIDEODRIVER still chooses any driver at all.
bool StartVideo(std::string& error) {
    if (const char* driver = SDL_getenv("SDL_VIDEODRIVER"); driver != nullptr) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        error = ShownText(driver, 100) + DisplayTried(driver) + ": " + SDL_GetError();
        return false;
    }
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (Invisible(driver) || (std::strcmp(driver, "wayland") == 0 && !WaylandReachable())) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        reasons += std::string(reasons.empty() ? "" : "; ") + driver + DisplayTried(driver) + ": " + SDL_GetError();
    }
    error = "no display (" + reasons + ")";
    return false;
}

// The game reads key positions, never text, so it needs no input method; yet
// SDL's X11 start opens one, and libX11's local one reads the locale's whole
// Compose table (thousands of lines) for it. The X locale modifiers naming an
// input method server that does not exist open none at all. They are set for
// SDL's start only, and the environment is put back as it was right after.
bool StartVideoWithoutInputMethod(std::string& error) {
    const char* before = std::getenv("XMODIFIERS");
    const std::optional<std::string> saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    setenv("XMODIFIERS", "@im=quindravolex-reads-no-text", 1);
    const bool started = StartVideo(error);
    if (saved) {
        setenv("XMODIFIERS", saved->c_str(), 1);
    } else {
        unsetenv("XMODIFIERS");
    }
    return started;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open(std::string& error) {
    // Stop signals are ours: they end the program with their own codes.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is drawn on the CPU straight into the window's surface: the
    // shared-memory framebuffer takes it without a GPU context, which starts
    // in a fraction of the time. SDL_FRAMEBUFFER_ACCELERATION still chooses
    // otherwise, and then no present waits for the monitor.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
    // The window's class is the desktop entry's name (its StartupWMClass), so
    // a dock groups the window with its launcher and shows its icon.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", AppId, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", AppId, 0);
    HandleXErrors();
    if (!StartVideoWithoutInputMethod(error)) return nullptr;
    AskForShortSlices();  // a tick on a loaded machine waits for no one's slice
    std::unique_ptr<WindowHost> host(new WindowHost());
    host->Screen = WindowScreen::Open(error);
    if (!host->Screen) return nullptr;
    host->Pads = std::make_unique<GamePads>();  // started once the first picture is up
    // Keys are keys, not text: no input method stands between them and the game.
    SDL_StopTextInput();
    // The display's messages carry the moment each key event happened.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_ShowCursor(SDL_DISABLE);  // SDL hides it only while it is over the window
    return host;
}

// Offline, the recording gets each key as it is stamped.
WindowHost::WindowHost() {
    Local.OnRecorded = [this](const ScriptEvent& event) {
        if (Recorder) Recorder->Write(event);
    };
}

WindowHost::~WindowHost() {
    Pads.reset();
    Screen.reset();
    if (!XServerLost()) SDL_Quit();
}

MachineTime WindowHost::Now() { return Clock->Now(); }

void WindowHost::Watch(std::vector<ScriptEvent> events, bool whole, const std::string& name) {
    if (!whole && !events.empty()) HoldAt = events.back().When + CutRecordingGrace;
    Local.Watch(std::move(events));
    WatchedName = ShownPath(name);
    SetTitle("QUINDRAVOLEX - watching " + WatchedName);
}

void WindowHost::WatchStream(StreamClock& clock) {
    Clock = &clock;
    Streamed = &clock;
    WatchedName = "a live match";
    TitleStream();
}

void WindowHost::TitleStream() {
    const bool late = Streamed->Late() && Streamed->Begun();
    if (LateTitled == late) return;
    LateTitled = late;
    SetTitle("QUINDRAVOLEX - watching " + WatchedName +
             (late                ? " - the stream is late"
              : Streamed->Begun() ? ""
                                  : " - waiting for the stream"));
}

void WindowHost::HoldLastFrame(Machine& machine, const std::string& why, const std::string& told) {
    HoldAt.reset();
    std::fprintf(stderr, "quindravolex: %s: it ends here, at %.3f s; close the window or press Esc to end\n",
                 told.c_str(), static_cast<double>(Clock->Now()) / 1e9);
    SetTitle("QUINDRAVOLEX - watching " + WatchedName + " - " + why);
    for (;;) {
        if (const int code = EndAsked(); code != 0) return machine.RequestAbnormalEnd(code);
        PresentIfRoom(Wall.Now() + LongestSleep);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(LongestSleep / Milliseconds(1))) == 0) continue;
        const bool escape = event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
        if (event.type == SDL_QUIT || escape) return machine.RequestAbnormalEnd(ExitRecordingCut);
        if (event.type == SDL_WINDOWEVENT) HandleEvent(event);  // a redraw after an expose or a resize
    }
}

void WindowHost::WaitUntil(Machine& machine, MachineTime deadline) {
    Observed = &machine;
    // Once caught up, the present is shown, even before the program draws
    // again.
    if (PictureBehind && !Clock->Replaying()) {
        PictureBehind = false;
        if (Taken.TakeIfChanged(machine)) FramePending = true;
    }
    if (HoldAt && Local.Now() >= *HoldAt && !Local.Pending())
        return HoldLastFrame(
            machine, "the recording ends here",
            "'" + WatchedName + "' has no end line, as a recording cut short by a signal, a crash or a full disk");
    if (Streamed) {
        if (const auto cut = Streamed->CutAt(); cut && Streamed->Now() >= *cut)
            return HoldLastFrame(machine, "the stream ended", "the stream ended without its end line");
    }
    WaitOnClock(*Clock, *this, machine, deadline);
    // A replay of the match reached the present: what it drew is shown.
    if (Online && Online->TakeCaughtUp() && Taken.TakeIfChanged(machine)) FramePending = true;
}

std::optional<int> WindowHost::StopAsked() {
    if (const int code = EndAsked(); code != 0) return code;
    return std::nullopt;
}

void WindowHost::WaitBegins(MachineTime wallEnd) {
    // Ticks played again go by at once, with nothing to show.
    if (Clock->Replaying()) return;
    PresentIfRoom(wallEnd);
    StartPadsIfRoom(wallEnd);
    if (Recorder) Recorder->Horizon(Online ? Online->RecordedBefore() : Clock->Now());
    if (Streamed) TitleStream();
    if (LiveTitle && Wall.Now() - TitleShownAt >= TitleInterval) {
        TitleShownAt = Wall.Now();
        SetTitle(LiveTitle());
    }
}

void WindowHost::SleepToward(MachineTime wallEnd, std::optional<MachineTime> longest) {
    const MachineTime left = wallEnd - Wall.Now();
    if (left < EventSleepMargin + Milliseconds(1)) return Wall.FinishWait(wallEnd);
    // Sleep on the event queue, so that input is stamped when it comes.
    SDL_Event event;
    const MachineTime sleep = std::min({left - EventSleepMargin, LongestSleep, longest.value_or(LongestSleep)});
    if (SDL_WaitEventTimeout(&event, static_cast<int>(sleep / Milliseconds(1))) != 0) {
        HandleEvent(event);
        TakeEvents();
    }
}

// While the other machine holds the clock back, the picture stays as it is
// and the window and the keys stay alive.
std::uint32_t WindowHost::WhileHeld() {
    TakeEvents();
    if (Streamed) TitleStream();
    return static_cast<std::uint32_t>(NetworkStep / Milliseconds(1));
}

// Input that came while the program computes waits in the timeline for the
// next wait: the machine time it is handed over at stands still meanwhile.
MachineTime WindowHost::Poll(Machine& machine) {
    Observed = &machine;
    Clock->Entered(machine);
    if (Wall.Now() - LastPoll >= PollInterval) TakeEvents();
    if (const int code = EndAsked(); code != 0) machine.RequestAbnormalEnd(code);
    return Now();
}

int WindowHost::EndAsked() {
    if (const int code = StopSignalExitCode(); code != 0) return code;
    const std::string& lost = WindowLostReason();
    if (lost.empty()) return 0;
    if (!LostTold) std::fprintf(stderr, "quindravolex: the window is lost: %s\n", lost.c_str());
    LostTold = true;
    return ExitWindowLost;
}

void WindowHost::TakeEvents() {
    LastPoll = Wall.Now();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

void WindowHost::Enter(ScriptEvent event, MachineTime happened) { Clock->Press(event, happened); }

void WindowHost::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // Closing the window ends a watch as well: the close joins the
            // timeline like any other event.
            Enter({0, ScriptEvent::Kind::Close, {}, 0}, Wall.Now());
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: ReleaseAllKeys(); break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: RedrawPending = true; break;
                default: break;
            }
            break;
        case SDL_SYSWMEVENT: Moments.Seen(*event.syswm.msg, Wall.Now()); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(event.key); break;
        // Pads: one more source of the players' keys.
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            Pads->HandleEvent(event, [&](KeySource source, PcKey key, bool down) { SendKey(source, key, down); });
            break;
        default: break;
    }
}

void WindowHost::HandleKey(const SDL_KeyboardEvent& event) {
    const MachineTime happened = Moments.Happened(Wall.Now());
    // The machine's keyboard makes the repeats, as a PC keyboard does.
    if (event.repeat != 0) return;
    const SDL_Scancode scancode = event.keysym.scancode;
    const auto index = static_cast<std::size_t>(scancode);
    if (index >= Held.size()) return;
    if (event.type == SDL_KEYDOWN) {
        if (scancode == SDL_SCANCODE_RETURN && (event.keysym.mod & KMOD_ALT) != 0) {
            Screen->ToggleFullScreen();
            return;
        }
        const auto key = PcKeyForScancode(scancode);
        if (!key || Held[index]) return;
        Held[index] = true;
        SendKey(KeySource::Keyboard, *key, true, happened);
    } else if (Held[index]) {
        Held[index] = false;
        SendKey(KeySource::Keyboard, *PcKeyForScancode(scancode), false, happened);
    }
}

void WindowHost::SendKey(KeySource source, PcKey key, bool down, std::optional<MachineTime> happened) {
    const auto own = Clock->OwnKey(key);
    if (!own) return;
    key = *own;
    if (down ? Keys.Press(source, key) : Keys.Release(source, key))
        Enter({0, down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, key, 0}, happened.value_or(Wall.Now()));
}

// Losing the focus lets go of every key of the keyboard, so no car drives on
// by itself; a key a pad still holds stays down.
void WindowHost::ReleaseAllKeys() {
    for (std::size_t i = 0; i < Held.size(); ++i) {
        if (!Held[i]) continue;
        Held[i] = false;
        SendKey(KeySource::Keyboard, *PcKeyForScancode(static_cast<SDL_Scancode>(i)), false);
    }
}

void WindowHost::Show(const Machine& machine) {
    // The online clock counts every frame, those it plays again too: they
    // become the match's confirmed frames.
    if (Online && machine.VideoMode() == GraphicsMode) Online->Shown();
    // Ticks played again are not seen: only the present is shown. A watch
    // catching up traces what it does not show.
    if (Clock->Replaying()) {
        PictureBehind = true;
        if (Clock->CatchingUp() && OnShow) OnShow(machine, Now());
        return;
    }
    if (OnShow) OnShow(machine, Now());
    Screen->FrameShown();
    // A frame equal to the last one taken needs no upload.
    if (Taken.TakeIfChanged(machine)) FramePending = true;
}

// Presents in the machine's idle time only, and no more than fits before the
// wait's end, so presenting never makes a tick or a retrace late; what does
// not fit is finished in the next gaps.
void WindowHost::PresentIfRoom(MachineTime wallDeadline) {
    if (FramePending) Screen->Upload(Taken.Screen, Taken.Dac, Taken.Mode);
    if (RedrawPending) Screen->RedrawAll();
    FramePending = false;
    RedrawPending = false;
    if (!Screen->HasWork()) return;
    const MachineTime room = wallDeadline - Wall.Now() - PresentMargin;
    if (room > 0 || Screen->Overdue()) Screen->Present(room);
}

// The pads start in the first wait with nothing left to present and room
// to spare, so the title does not wait for them.
void WindowHost::StartPadsIfRoom(MachineTime wallDeadline) {
    if (Pads->Begun() || Screen->HasWork() || wallDeadline - Wall.Now() < PadStartRoom) return;
    Pads->Start();
}

void WindowHost::PortWritten(std::uint16_t port, std::uint8_t value, MachineTime when) {
    // Ticks played again are not logged: they are served at no wall moment.
    if (!Ticks || Observed == nullptr || Clock->Replaying()) return;
    const MachineTime wall = Wall.Now();
    const MachineTime wallAt = Clock->WallAt(when);
    Ticks->PortWritten(port, value, when, Observed->InterruptsServed(TimerVector), wall, wall - wallAt);
}

}  // namespace qv
