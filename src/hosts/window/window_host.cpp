#include "hosts/window/window_host.h"

#include <algorithm>
#include <cstring>

#include "hosts/window/keymap.h"
#include "hosts/window/stop_signals.h"

namespace qv {
namespace {

// The event queue is slept on until this long before a deadline; the rest
// is the clock's precise wait. Its wake-ups have millisecond steps.
constexpr MachineTime EventSleepMargin = Milliseconds(1);
// Input is looked at no more often than this while the program runs.
constexpr MachineTime PollInterval = Milliseconds(1);
// Stop signals are looked at at least this often while the program waits.
constexpr MachineTime LongestSleep = Milliseconds(100);
// A frame waits for a gap in the machine's timeline long enough to present it
// in, but never longer than this, so a slow renderer still shows every few frames.
constexpr MachineTime LongestPresentDelay = Milliseconds(50);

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

// Starts SDL's video on the first driver that shows a window. Left to itself
// SDL would fall back on one that shows nothing, and the game would run on
// unseen; SDL_VIDEODRIVER still chooses any driver at all.
bool StartVideo(std::string& error) {
    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        error = SDL_GetError();
        return false;
    }
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (Invisible(driver) || (std::strcmp(driver, "wayland") == 0 && !WaylandReachable())) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        reasons += std::string(reasons.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
    }
    error = "no display (" + reasons + ")";
    return false;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open(std::string& error) {
    // Stop signals are ours: they end the program with their own codes.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
    // The picture is made on the CPU, so what is left is one copy into the
    // window: the shared-memory window framebuffer does that without a GPU
    // context, which starts in a third of the time and, on software GL, costs
    // a quarter of the CPU. SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION
    // still choose otherwise.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!StartVideo(error)) return nullptr;
    std::unique_ptr<WindowHost> host(new WindowHost());
    host->Screen = WindowScreen::Open(error);
    if (!host->Screen) return nullptr;
    // Keys are keys, not text: no input method stands between them and the game.
    SDL_StopTextInput();
    SDL_ShowCursor(SDL_DISABLE);  // SDL hides it only while it is over the window
    host->Screen->Present();
    return host;
}

WindowHost::~WindowHost() {
    Screen.reset();
    SDL_Quit();
}

MachineTime WindowHost::Now() {
    return Pace.Now();
}

void WindowHost::Watch(std::vector<ScriptEvent> events) {
    Timeline = KeyTimeline(std::move(events));
    Watching = true;
}

void WindowHost::WaitUntil(Machine& machine, MachineTime deadline) {
    Observed = &machine;
    PresentIfRoom(Pace.WallAt(Timeline.WaitEnd(deadline)));
    // The end moves earlier when a key event arrives during the wait.
    MachineTime end = deadline;
    for (;;) {
        if (const int code = StopSignalExitCode(); code != 0) {
            machine.RequestAbnormalEnd(code);
            return;
        }
        end = Timeline.WaitEnd(deadline);
        const MachineTime wallEnd = Pace.WallAt(end);
        const MachineTime left = wallEnd - Wall.Now();
        if (left <= 0) break;
        if (left < EventSleepMargin + Milliseconds(1)) {
            Wall.FinishWait(wallEnd);
            break;
        }
        // Sleep on the event queue, so that input is stamped when it comes.
        SDL_Event event;
        const MachineTime sleep = std::min(left - EventSleepMargin, LongestSleep);
        if (SDL_WaitEventTimeout(&event, static_cast<int>(sleep / Milliseconds(1))) != 0) {
            HandleEvent(event);
            TakeEvents();
        }
    }
    Pace.Arrive(end, Wall.Now());
    Timeline.Deliver(machine, Pace.Now());
}

// Input that came while the program computes waits in the timeline for the
// next wait: the machine time it is handed over at stands still meanwhile.
MachineTime WindowHost::Poll(Machine& machine) {
    Observed = &machine;
    if (Wall.Now() - LastPoll >= PollInterval) TakeEvents();
    if (const int code = StopSignalExitCode(); code != 0) machine.RequestAbnormalEnd(code);
    return Pace.Now();
}

void WindowHost::TakeEvents() {
    LastPoll = Wall.Now();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

void WindowHost::Enter(ScriptEvent event) {
    event.When = Pace.Stamp(Wall.Now());
    if (Recorder) Recorder->Write(event);
    Timeline.Add(event);
}

void WindowHost::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // Closing the window ends a watch as well: the close joins the
            // timeline like any other event.
            Enter({0, ScriptEvent::Kind::Close, {}, 0});
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ReleaseAllKeys();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    RedrawPending = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
            // The enlargement was lost with the render targets: make it again.
            FramePending = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key);
            break;
        default:
            break;
    }
}

void WindowHost::HandleKey(const SDL_KeyboardEvent& event) {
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
        KeyChanged(*key, true);
    } else if (Held[index]) {
        Held[index] = false;
        KeyChanged(*PcKeyForScancode(scancode), false);
    }
}

void WindowHost::KeyChanged(PcKey key, bool down) {
    // While a script plays, the player only watches.
    if (Watching) return;
    Enter({0, down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, key, 0});
}

// Losing the focus lets go of every key, so no car drives on by itself.
void WindowHost::ReleaseAllKeys() {
    for (std::size_t i = 0; i < Held.size(); ++i) {
        if (!Held[i]) continue;
        Held[i] = false;
        KeyChanged(*PcKeyForScancode(static_cast<SDL_Scancode>(i)), false);
    }
}

void WindowHost::Show(const Machine& machine) {
    if (OnShow) OnShow(machine, Pace.Now());
    // A frame equal to the last one taken needs no upload.
    if (!Taken.TakeIfChanged(machine)) return;
    ConvertFrame(Taken.Screen, Taken.Dac, Taken.Mode, Frame);
    if (!FramePending) PendingSince = Wall.Now();
    FramePending = true;
}

// Presents in the machine's idle time only: when the wait's end leaves room
// for a present, so presenting never makes a tick or a retrace late.
void WindowHost::PresentIfRoom(MachineTime wallDeadline) {
    if (!FramePending && !RedrawPending) return;
    const MachineTime start = Wall.Now();
    const bool overdue = FramePending && start - PendingSince >= LongestPresentDelay;
    if (wallDeadline - start < PresentCost + EventSleepMargin && !overdue) return;
    if (FramePending) Screen->Upload(Frame);
    Screen->Present();
    FramePending = false;
    RedrawPending = false;
    PresentCost = std::max(Wall.Now() - start, PresentCost - PresentCost / 8);
}

void WindowHost::PortWritten(std::uint16_t port, std::uint8_t value, MachineTime when) {
    if (!Ticks || Observed == nullptr) return;
    const MachineTime wall = Wall.Now();
    Ticks->PortWritten(port, value, when, Observed->InterruptsServed(TimerVector), wall, wall - Pace.WallAt(when));
}

}  // namespace qv
