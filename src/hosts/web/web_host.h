#pragma once
// The browser host: the page's clock, the keyboard as PC scan codes and a
// canvas that shows video memory through the DAC, as a VGA monitor shows
// mode 13h. The program runs on the page's only thread; each wait hands the
// thread back to the browser (the build's Asyncify rewrites the program so
// that it can pause there), which then paints and delivers key events.

#include <cstdint>
#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "hosts/shared/held_keys.h"
#include "hosts/shared/last_frame.h"
#include "hosts/shared/pad_roster.h"
#include "platform/machine.h"
#include "hosts/web/page_clock.h"

namespace qv {

class WebHost : public Host {
public:
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    MachineTime Now() override;
    void WaitUntil(Machine& machine, MachineTime deadline) override;
    MachineTime Poll(Machine& machine) override;
    void Show(const Machine& machine) override;

    // A key event from the page, by KeyboardEvent.code. Returns whether the
    // page should keep it from the browser (no scrolling on arrows and Space).
    bool PageKey(std::string_view code, bool down, bool repeat, bool commandHeld);
    // The page lost the keyboard: every key held on it is let go.
    void PageFocusLost();
    // A pad's controls as the page read them (the Gamepad API's pad `index`),
    // or the pad gone. The page polls its pads once per animation frame.
    void PagePad(PadId index, const PadState& state);
    void PagePadGone(PadId index);

    // Tells the page where the program is, when that changed.
    void Announce(const char* stage);
    // Tells the page that the program ended with `exitCode`.
    void Ended(int exitCode);

    // Called whenever a frame became visible.
    std::function<void()> OnShow;

private:
    struct PageEvent {
        enum class Kind { KeyDown, KeyUp, ReleaseAll };
        Kind Type;
        PcKey Key;
        MachineTime When;  // when the page saw it
        KeySource Source = KeySource::Keyboard;
    };

    void Deliver(Machine& machine);
    // Every key press and release for the machine, from the keyboard or a pad.
    void SendKey(Machine& machine, KeySource source, PcKey key, bool down, MachineTime when);
    void PadKey(KeySource source, PcKey key, bool down);
    // Tells the page which pad drives which car, when that changed.
    void AnnouncePads();

    PageClock Clock;
    std::vector<PageEvent> Pending;
    HeldKeys Keys;  // on the keyboard and the pads
    PadRoster Pads;
    std::array<std::optional<PadId>, 2> AnnouncedPads;
    std::vector<std::uint8_t> Rgba;                // 320 x 200, 4 bytes a pixel
    LastFrame Shown;
    const char* AnnouncedStage = nullptr;
};

}  // namespace qv
