#pragma once
// The desktop host: the wall clock, the real keyboard and a window that shows
// video memory through the DAC, as a VGA monitor shows mode 13h.

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"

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
    void Poll(Machine& machine) override;
    void Show(const Machine& machine) override;

    // Stops the program from a signal: SIGINT ends with 130, SIGTERM with 143.
    static void InstallSignalHandlers();

private:
    WindowHost() = default;
    void HandleEvent(Machine& machine, const SDL_Event& event);
    void ReleaseAllKeys(Machine& machine);
    void Render();
    void ToggleFullScreen();

    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Screen = nullptr;  // 320 x 200, nearest
    SDL_Texture* Scaled = nullptr;  // a whole multiple of it, then linear to the window
    int ScaledFactor = 0;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    MachineTime LastPoll = -1'000'000'000;
    std::set<std::pair<std::uint8_t, bool>> HeldKeys;  // code, extended
    std::array<std::uint8_t, 64000> ShownScreen{};
    std::array<std::uint8_t, 768> ShownDac{};
    std::uint8_t ShownMode = 0xFF;
    bool HaveShown = false;
};

}  // namespace qv
