#pragma once
// The browser host: the page's clock, the keyboard as PC scan codes and a
// canvas that shows video memory through the DAC, as a VGA monitor shows
// mode 13h. The program runs on the page's only thread; each wait hands the
// thread back to the browser (the build's Asyncify rewrites the program so
// that it can pause there), which then paints and delivers key events.

#include <cstdint>
#include <functional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "hosts/shared/last_frame.h"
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
    // The page lost the keyboard: every held key is let go.
    void PageFocusLost();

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
    };

    void Deliver(Machine& machine);

    PageClock Clock;
    std::vector<PageEvent> Pending;
    std::set<std::pair<std::uint8_t, bool>> Held;  // code, extended
    std::vector<std::uint8_t> Rgba;                // 320 x 200, 4 bytes a pixel
    LastFrame Shown;
    const char* AnnouncedStage = nullptr;
};

}  // namespace qv
