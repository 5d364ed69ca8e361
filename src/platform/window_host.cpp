#include "platform/window_host.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/window_keymap.h"

namespace qv {
namespace {

std::atomic<int> SignalExitCode{0};

void OnSignal(int signal) {
    SignalExitCode.store(signal == SIGINT ? 130 : 143);
}

// How long before a deadline the host stops sleeping and waits precisely.
constexpr MachineTime SpinWindow = 1'000'000;
// Input is looked at no more often than this while the program runs.
constexpr MachineTime PollInterval = 1'000'000;

}  // namespace

void WindowHost::InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::unique_ptr<WindowHost> WindowHost::Open(std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<WindowHost> host(new WindowHost());
    // The largest whole multiple of 320 x 240 that fits comfortably, at least 2x.
    int factor = 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (320 * (factor + 1) <= usable.w * 9 / 10 && 240 * (factor + 1) <= usable.h * 9 / 10) ++factor;
    }
    host->Window = SDL_CreateWindow("QUINDRAVOLEX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * factor,
                                    240 * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (host->Window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(host->Window, 320, 240);
    // No vsync: the machine keeps its own 70 Hz refresh, and presenting must
    // never hold the program back.
    host->Renderer = SDL_CreateRenderer(host->Window, -1, SDL_RENDERER_ACCELERATED);
    if (host->Renderer == nullptr) host->Renderer = SDL_CreateRenderer(host->Window, -1, SDL_RENDERER_SOFTWARE);
    if (host->Renderer == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    host->Screen = SDL_CreateTexture(host->Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    if (host->Screen == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureScaleMode(host->Screen, SDL_ScaleModeNearest);
    SDL_ShowCursor(SDL_DISABLE);  // hidden while over the window only
    InstallSignalHandlers();
    host->Render();
    return host;
}

WindowHost::~WindowHost() {
    if (Scaled != nullptr) SDL_DestroyTexture(Scaled);
    if (Screen != nullptr) SDL_DestroyTexture(Screen);
    if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
    if (Window != nullptr) SDL_DestroyWindow(Window);
    SDL_Quit();
}

MachineTime WindowHost::Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - Start).count();
}

void WindowHost::WaitUntil(Machine& machine, MachineTime deadline) {
    for (;;) {
        const MachineTime left = deadline - Now();
        if (left <= 0) break;
        if (left > SpinWindow) {
            // Sleep on the event queue until just before the deadline; any
            // input wakes the machine at once.
            const auto ms = static_cast<int>((left - SpinWindow) / 1'000'000);
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, std::max(ms, 1)) != 0) {
                HandleEvent(machine, event);
                Poll(machine);
                return;
            }
        } else {
            std::this_thread::yield();
        }
        if (SignalExitCode.load() != 0) break;
    }
    Poll(machine);
}

void WindowHost::Poll(Machine& machine) {
    const MachineTime now = Now();
    if (now - LastPoll >= PollInterval) {
        LastPoll = now;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) HandleEvent(machine, event);
    }
    if (const int code = SignalExitCode.load(); code != 0) machine.RequestAbnormalEnd(code);
}

void WindowHost::HandleEvent(Machine& machine, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            machine.RequestAbnormalEnd(0);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAllKeys(machine);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Render();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The machine's keyboard makes the repeats, as a PC keyboard does.
            if (event.key.repeat != 0) break;
            const bool down = event.type == SDL_KEYDOWN;
            if (down && event.key.keysym.scancode == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) {
                ToggleFullScreen();
                break;
            }
            const auto key = PcKeyForScancode(event.key.keysym.scancode);
            if (!key) break;
            const auto id = std::make_pair(key->Code, key->Extended);
            if (down) {
                HeldKeys.insert(id);
                machine.KeyDown(*key, Now());
            } else if (HeldKeys.erase(id) != 0 || key->Pause) {
                machine.KeyUp(*key, Now());
            }
            break;
        }
        default:
            break;
    }
}

// Losing the focus lets go of every key, so no car drives on by itself.
void WindowHost::ReleaseAllKeys(Machine& machine) {
    for (const auto& [code, extended] : HeldKeys) machine.KeyUp(PcKey{code, extended, false}, Now());
    HeldKeys.clear();
}

void WindowHost::ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Render();
}

void WindowHost::Show(const Machine& machine) {
    const auto& screen = machine.Screen();
    const auto& dac = machine.Dac();
    const std::uint8_t mode = machine.VideoMode();
    // An unchanged frame is not uploaded again.
    if (HaveShown && mode == ShownMode && screen == ShownScreen && dac == ShownDac) return;
    HaveShown = true;
    ShownScreen = screen;
    ShownDac = dac;
    ShownMode = mode;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(Screen, nullptr, &pixels, &pitch) != 0) return;
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        // A 6-bit DAC value v shows as (v << 2) | (v >> 4): 63 becomes 255.
        const auto expand = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
        colours[i] = 0xFF000000u | (expand(dac[i * 3]) << 16) | (expand(dac[i * 3 + 1]) << 8) | expand(dac[i * 3 + 2]);
    }
    for (int y = 0; y < 200; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < 320; ++x)
            row[x] = mode == GraphicsMode ? colours[screen[static_cast<std::size_t>(y * 320 + x)]] : 0xFF000000u;
    }
    SDL_UnlockTexture(Screen);
    Render();
}

// 320 x 200 at 4:3, letterboxed: first a whole-number enlargement with sharp
// pixels, so every source row gets the same height, then a smooth scale to the
// window's size.
void WindowHost::Render() {
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(Renderer, &outW, &outH);
    int w = outW;
    int h = outW * 3 / 4;
    if (h > outH) {
        h = outH;
        w = outH * 4 / 3;
    }
    const SDL_Rect target{(outW - w) / 2, (outH - h) / 2, w, h};
    const int factor = std::clamp(static_cast<int>(std::ceil(h / 200.0)), 1, 16);
    if (factor != ScaledFactor) {
        if (Scaled != nullptr) SDL_DestroyTexture(Scaled);
        Scaled = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320 * factor,
                                   200 * factor);
        if (Scaled != nullptr) SDL_SetTextureScaleMode(Scaled, SDL_ScaleModeLinear);
        ScaledFactor = factor;
    }
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    if (Scaled != nullptr && SDL_SetRenderTarget(Renderer, Scaled) == 0) {
        SDL_RenderCopy(Renderer, Screen, nullptr, nullptr);
        SDL_SetRenderTarget(Renderer, nullptr);
        SDL_RenderClear(Renderer);
        SDL_RenderCopy(Renderer, Scaled, nullptr, &target);
    } else {
        SDL_RenderClear(Renderer);
        SDL_RenderCopy(Renderer, Screen, nullptr, &target);
    }
    SDL_RenderPresent(Renderer);
}

}  // namespace qv
