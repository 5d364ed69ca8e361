#include "hosts/window/screen.h"

namespace qv {

std::unique_ptr<WindowScreen> WindowScreen::Open(std::string& error) {
    std::unique_ptr<WindowScreen> screen(new WindowScreen());
    int multiple = 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) multiple = DefaultWindowMultiple(usable.w, usable.h);
    screen->Window = SDL_CreateWindow("QUINDRAVOLEX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * multiple,
                                      240 * multiple, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (screen->Window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(screen->Window, 320, 240);
    // No vsync: the machine keeps its own 70.086 Hz refresh, and a present
    // must never make the program wait for the monitor.
    screen->Renderer = SDL_CreateRenderer(screen->Window, -1, 0);
    if (screen->Renderer == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    FrameColours black;
    black.fill(0xFF000000u);
    screen->Upload(black);
    return screen;
}

WindowScreen::~WindowScreen() {
    if (Output != nullptr) SDL_DestroyTexture(Output);
    if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
    if (Window != nullptr) SDL_DestroyWindow(Window);
}

void WindowScreen::Upload(const FrameColours& frame) {
    Frame = frame;
    OutputStale = true;
}

void WindowScreen::Present() {
    int w = 0;
    int h = 0;
    // Pixels, not window points, so a HiDPI display gets its full detail.
    SDL_GetRendererOutputSize(Renderer, &w, &h);
    if (w <= 0 || h <= 0) return;
    if (Output == nullptr || w != Scaler.Width() || h != Scaler.Height()) {
        if (Output != nullptr) SDL_DestroyTexture(Output);
        Output = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (Output == nullptr) return;
        Scaler.Resize(w, h);
        OutputStale = true;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (OutputStale && SDL_LockTexture(Output, nullptr, &pixels, &pitch) == 0) {
        const int stride = pitch / static_cast<int>(sizeof(std::uint32_t));
        Scaler.Scale(Frame, {static_cast<std::uint32_t*>(pixels), static_cast<std::size_t>(stride) * h}, stride);
        SDL_UnlockTexture(Output);
        OutputStale = false;
    }
    SDL_RenderCopy(Renderer, Output, nullptr, nullptr);
    SDL_RenderPresent(Renderer);
}

void WindowScreen::ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace qv
