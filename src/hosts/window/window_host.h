#pragma once
// The desktop host: the wall clock, the real keyboard and a window that shows
// video memory through the DAC, as a VGA monitor shows mode 13h.

#include <SDL.h>

#include <bitset>
#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"
#include "hosts/shared/held_keys.h"
#include "hosts/shared/last_frame.h"
#include "platform/machine.h"
#include "hosts/net/lockstep_clock.h"
#include "hosts/window/game_pads.h"
#include "hosts/window/wall_clock.h"
#include "hosts/window/picture.h"
#include "hosts/window/screen.h"
#include "hosts/window/tick_log.h"

namespace qv {

class WindowHost : public Host {
public:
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

    // Online play (window_online.cpp): the clock, the keys and the window's
    // title follow the match; `who` names this side in the title.
    void PlayOnline(net::LockstepClock& clock, std::string who);
    void SetTitle(const std::string& title);
    // Keeps the window alive while waiting for the other machine: the exit
    // code of a close or a stop signal, if one came.
    std::optional<int> KeepAlive();

private:
    WindowHost() = default;
    void TakeEvents(Machine& machine);
    void HandleEvent(Machine& machine, const SDL_Event& event);
    void HandleKey(Machine& machine, const SDL_KeyboardEvent& event);
    void ReleaseAllKeys(Machine& machine);
    // Every key press and release for the machine, from the keyboard or a pad.
    void SendKey(Machine& machine, KeySource source, PcKey key, bool down);
    void PresentIfRoom(MachineTime deadline);
    void WaitOnline(Machine& machine, MachineTime deadline);
    void SendOnline(KeySource source, PcKey key, bool down);
    void ShowOnlineTitle();

    WallClock Clock;
    std::unique_ptr<WindowScreen> Screen;
    std::unique_ptr<TickLog> Ticks;
    const Machine* Observed = nullptr;  // for the tick log's interrupt count
    MachineTime LastPoll = -Seconds(1);
    std::bitset<SDL_NUM_SCANCODES> Held;
    std::unique_ptr<GamePads> Pads;
    HeldKeys Keys;  // on the keyboard and the pads

    // The last frame taken, and whether the window has yet to be told of it.
    LastFrame Taken;
    bool FramePending = false;
    bool RedrawPending = false;  // the window's contents were lost

    net::LockstepClock* Online = nullptr;
    bool Closed = false;  // the window was closed
    std::string OnlineWho;
    MachineTime TitleShownAt = -Seconds(1);
};

}  // namespace qv
