// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The desktop host: machine time paced on the wall clock, the real keyboard
// and pads (or a recorded script) as a timeline of key events, and a window
// that shows video memory through the DAC, as a VGA monitor shows mode 13h.

#include <SDL.h>

#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/key_script/stream_clock.h"
#include "hosts/net/online_clock.h"
#include "hosts/shared/held_keys.h"
#include "hosts/shared/key_timeline.h"
#include "hosts/shared/last_frame.h"
#include "hosts/shared/local_clock.h"
#include "hosts/shared/machine_clock.h"
#include "hosts/window/game_pads.h"
#include "hosts/window/key_moments.h"
#include "hosts/window/screen.h"
#include "hosts/window/script_recorder.h"
#include "hosts/window/tick_log.h"
#include "hosts/window/waiting_lines.h"
#include "hosts/window/wall_clock.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace qv {

// The display could not be opened, or the window was lost during the game
// (another program destroyed it, or the X server went away).
inline constexpr int ExitWindowLost = 1;
// The watched recording has no end line: it was cut short, and watching
// stopped after its last event.
inline constexpr int ExitRecordingCut = 7;

class WindowHost : public Host, private ClockWaiter {
public:
    // Online, the network is looked at this often while the machine waits,
    // also while the other machine holds it back.
    static constexpr MachineTime NetworkStep = Milliseconds(4);

    // Opens the window; on failure returns null and says why in `error`.
    static std::unique_ptr<WindowHost> Open(std::string& error);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    MachineTime Now() override;
    void WaitUntil(Machine& machine, MachineTime deadline) override;
    MachineTime Poll(Machine& machine) override;
    void Show(const Machine& machine) override;
    void PortWritten(std::uint16_t port, std::uint8_t value, MachineTime when) override;

    void LogTicksTo(std::unique_ptr<TickLog> log) { Ticks = std::move(log); }
    // The first pad plugged in drives car 2, the second car 1.
    void SwapPads() { Pads->Swap(); }
    // Every key event from here on is also written to `recorder`.
    void RecordTo(std::unique_ptr<ScriptRecorder> recorder) { Recorder = std::move(recorder); }
    // Plays `events` instead of the keyboard and pads, whose keys are then
    // ignored; the window's title names the script `name`. A script that is
    // not `whole` (a recording without its end line) stops a second after
    // its last event: the last frame stays until the window is closed.
    void Watch(std::vector<ScriptEvent> events, bool whole, const std::string& name);
    // Plays a match from its live stream on `clock`, the title saying when
    // the stream is late; a stream cut short holds its last frame where it
    // ends, until the window is closed.
    void WatchStream(StreamClock& clock);
    // Testing aid: called whenever a frame becomes visible, with its machine time.
    std::function<void(const Machine&, MachineTime)> OnShow;

    // Online play (window_online.cpp): the machine runs on the match's
    // clock, the keys go to the match, a recording gets both players' keys,
    // the frames shown go to the clock, and the window's title names the
    // match; `who` names this side, `titleNote` gives what the title adds
    // (the watch link).
    void PlayOnline(net::OnlineClock& clock, std::string who, std::function<std::string()> titleNote = nullptr);
    void SetTitle(const std::string& title);
    // Until the game shows its first frame, the window shows `lines`
    // (window_waiting.cpp).
    void ShowWaiting(std::vector<ShownLine> lines);
    // Keeps the window alive while waiting for the other machine: the exit
    // code of a close, Esc or a stop signal, if one came.
    std::optional<int> KeepAlive();
    // The wall clock the window paces by, for the match's clock.
    MachineTime WallNow() const { return Wall.Now(); }

private:
    WindowHost();
    // The wait, on the machine's clock.
    std::optional<int> StopAsked() override;
    void WaitBegins(MachineTime wallEnd) override;
    void SleepToward(MachineTime wallEnd, std::optional<MachineTime> longest) override;
    std::uint32_t WhileHeld() override;

    // A live event that happened at wall time `happened`, to the clock to
    // stamp and queue.
    void Enter(ScriptEvent event, MachineTime happened);
    void TakeEvents();
    void HandleEvent(const SDL_Event& event);
    void HandleKey(const SDL_KeyboardEvent& event);
    void ReleaseAllKeys();
    // A key went down or up on one of the player's devices: a make code goes
    // into the timeline when the first source presses it, a break code when
    // the last one lets go. It happened at `happened`, or else now.
    void SendKey(KeySource source, PcKey key, bool down, std::optional<MachineTime> happened = std::nullopt);
    void PresentIfRoom(MachineTime wallDeadline);
    void StartPadsIfRoom(MachineTime wallDeadline);
    // An event while the window waits for the other machine: the exit code
    // of a close or of Esc, which give up, if it is one.
    std::optional<int> WaitingEvent(const SDL_Event& event);
    // A stop signal or a lost window (said once): the code to end with, or 0.
    int EndAsked();
    // Shows the last frame, the machine stopped, until the window is closed;
    // `why` says why in the title, `told` on the terminal.
    void HoldLastFrame(Machine& machine, const std::string& why, const std::string& told);
    // The title of a watched stream, said afresh when the stream turns late or on time.
    void TitleStream();

    WallClock Wall;
    LocalClock Local{[this] { return Wall.Now(); }};
    MachineClock* Clock = &Local;  // the local one, or the online match's
    net::OnlineClock* Online = nullptr;
    std::string WatchedName;
    std::optional<MachineTime> HoldAt;  // machine time a cut recording stops at
    StreamClock* Streamed = nullptr;    // the live stream watched
    std::optional<bool> LateTitled;     // what the stream's title says
    std::unique_ptr<ScriptRecorder> Recorder;
    std::unique_ptr<WindowScreen> Screen;
    std::unique_ptr<TickLog> Ticks;
    const Machine* Observed = nullptr;   // for the tick log's interrupt count
    MachineTime LastPoll = -Seconds(1);  // wall time
    std::bitset<SDL_NUM_SCANCODES> Held;
    std::unique_ptr<GamePads> Pads;
    HeldKeys Keys;  // on the keyboard and the pads
    KeyMoments Moments;

    // The last frame taken, and whether the window has yet to be told of it.
    LastFrame Taken;
    bool PictureBehind = false;  // frames went unshown while the clock replayed
    bool FramePending = false;
    bool RedrawPending = false;  // the window's contents were lost
    bool LostTold = false;       // the window's loss was said

    // Online, the title names the match and its round trip, said afresh now
    // and then.
    std::function<std::string()> LiveTitle;
    MachineTime TitleShownAt = -Seconds(1);  // wall time
};

}  // namespace qv
