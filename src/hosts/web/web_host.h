// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The browser host: machine time paced on the page's clock, the keyboard (or
// a recorded script) as a timeline of PC key events, and a canvas that shows
// video memory through the DAC, as a VGA monitor shows mode 13h. The program
// runs on the page's only thread, in bursts at most once a display frame: up
// to the present wall moment, through every wait that has come due. Then it
// hands the thread back to the browser until its next wait's moment or a key
// event (the build's Asyncify rewrites the program so that it can pause
// there). The canvas gets the newest frame once, when the program sleeps, and
// only when the frame changed. A hidden tab rests until it is shown again,
// and the clock slips the time it missed.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/key_script/stream_clock.h"
#include "hosts/shared/frame_pixels.h"
#include "hosts/shared/held_keys.h"
#include "hosts/shared/key_timeline.h"
#include "hosts/shared/last_frame.h"
#include "hosts/shared/local_clock.h"
#include "hosts/shared/machine_clock.h"
#include "hosts/shared/pad_roster.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace qv {

namespace net {
class OnlineClock;
}

// The exit code of a watch whose stream ended without its end line, as the
// window's.
inline constexpr int ExitStreamCut = 7;

class WebHost : public Host, private ClockWaiter {
public:
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    MachineTime Now() override;
    // The page's clock, in nanoseconds.
    static MachineTime WallNow();
    void WaitUntil(Machine& machine, MachineTime deadline) override;
    MachineTime Poll(Machine& machine) override;
    void Show(const Machine& machine) override;

    // A key event from the page, by KeyboardEvent.code, that happened at
    // page time `happened` (its timeStamp). Returns whether the page should
    // keep it from the browser (no scrolling on arrows and Space).
    bool PageKey(std::string_view code, bool down, bool repeat, bool commandHeld, MachineTime happened);
    // The page lost the keyboard or was hidden: every key held on the
    // keyboard or the touch controls is let go.
    void PageFocusLost();
    // A key of the page's touch controls, by the KeyboardEvent.code of the
    // key it stands for, pressed or let go at page time `happened` (the
    // pointer event's timeStamp): one more source, merged with the keyboard
    // and the pads.
    void PageTouch(std::string_view code, bool down, MachineTime happened);
    // A pad's controls as the page read them (the Gamepad API's pad `index`),
    // as of page time `happened` (the pad's timestamp), or the pad gone. The
    // page polls its pads once per animation frame.
    void PagePad(PadId index, const PadState& state, MachineTime happened);
    void PagePadGone(PadId index);

    // Tells the page where the program is, when that changed.
    void Announce(const char* stage);
    // Tells the page that the program ended with `exitCode`, its last frame
    // shown.
    void Ended(int exitCode);

    // The match is handed to the page as a key script, line by line, starting
    // with `start`.
    void Record(TimeOfDay start);
    // Plays `events` instead of the keyboard, whose keys are then ignored.
    void Watch(std::vector<ScriptEvent> events);
    // Watches a match while it is played (web_watch.cpp): the page hands
    // `stream` over as it reads it, `clock` plays it; the run ends where a
    // stream cut short was known.
    void WatchStream(StreamClock& clock, ScriptStream& stream);
    // Sleeps, the page running, until the stream's first event (or its end).
    void WaitForStream(ScriptStream& stream);
    // How long the host sleeps at most while it watches a stream.
    static constexpr MachineTime LongestStreamSleep = Milliseconds(20);

    // Called whenever a frame became visible, with its machine time.
    std::function<void(const Machine&, MachineTime)> OnShow;
    // Asked whenever the program wakes: true ends it at once (the page turns
    // to an online match).
    std::function<bool()> EndWanted;

    // Online (web_online.cpp): the machine runs on the match's clock, and the
    // player's keys go to the match, either key set driving this side's car.
    // Ticks the clock plays again are not shown: the canvas gets the present
    // frame once a replay has caught up with it.
    void PlayOnline(net::OnlineClock& clock);

private:
    // The wait, on the machine's clock.
    std::optional<int> StopAsked() override;
    void WaitBegins(MachineTime wallEnd) override;
    void SleepToward(MachineTime wallEnd, std::optional<MachineTime> longest) override;
    std::uint32_t WhileHeld() override;

    // A key went down or up on the keyboard, the touch controls or a pad,
    // at page time `happened` where the page says, or else now.
    void SendKey(KeySource source, PcKey key, bool down, std::optional<MachineTime> happened = std::nullopt);
    // A PC key went down or up for the machine: the one way live input
    // reaches the clock.
    void KeyChanged(PcKey key, bool down, std::optional<MachineTime> happened = std::nullopt);
    // A line of the match's key script, to the page's recording.
    void RecordLine(const ScriptEvent& event);
    // Tells the page which pad drives which car, when that changed.
    void AnnouncePads();
    // Tells the page how the stream watched stands, when that changed.
    void SayStream();
    // Puts the newest frame on the canvas, if it was not there yet; says
    // whether it did.
    bool Present();

    LocalClock Local{&WebHost::WallNow};
    MachineClock* Clock = &Local;        // the local one, or the online match's
    net::OnlineClock* Online = nullptr;  // the online match's
    bool Recording = false;
    HeldKeys Keys;  // on the keyboard, the pads and the touch controls
    PadRoster Pads;
    std::array<std::optional<PadId>, 2> AnnouncedPads;
    LastFrame Shown;
    bool ShownPending = false;   // on the canvas at the next sleep
    bool ReplayedFrame = false;  // what is pending is a replay's last frame
    bool PictureBehind = false;  // frames went unshown while the clock replayed
    MachineTime LastWake = 0;    // page time of the last wake-up
    int QuietWakes = 0;          // wake-ups since the last changed frame or key
    std::unique_ptr<FrameColours> Pixels = std::make_unique<FrameColours>();
    const char* AnnouncedStage = nullptr;
    StreamClock* Streamed = nullptr;  // the stream watched, if any
    const char* SaidStream = nullptr;
    std::optional<MachineTime> SaidHorizon;  // the recording's horizon the page has
};

// Whether the page watches a match while it is played (web_watch.cpp).
bool PageWatchesLive();

}  // namespace qv
