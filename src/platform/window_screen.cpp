#include "platform/window_screen.h"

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
    screen->Renderer = SDL_CreateRenderer(screen->Window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (screen->Renderer == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    screen->Source =
        SDL_CreateTexture(screen->Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    if (screen->Source == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureScaleMode(screen->Source, SDL_ScaleModeNearest);
    FrameColours black;
    black.fill(0xFF000000u);
    screen->Upload(black);
    return screen;
}

WindowScreen::~WindowScreen() {
    if (Sharp != nullptr) SDL_DestroyTexture(Sharp);
    if (Source != nullptr) SDL_DestroyTexture(Source);
    if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
    if (Window != nullptr) SDL_DestroyWindow(Window);
}

void WindowScreen::Upload(const FrameColours& frame) {
    SDL_UpdateTexture(Source, nullptr, frame.data(), static_cast<int>(ScreenWidth * sizeof(std::uint32_t)));
    SharpStale = true;
}

void WindowScreen::Present() {
    int w = 0;
    int h = 0;
    // Pixels, not window points, so a HiDPI display gets its full detail.
    SDL_GetRendererOutputSize(Renderer, &w, &h);
    const PictureRect picture = LetterboxRect(w, h);
    const WholeScale scale = WholeScaleFor(picture);
    if (scale != SharpScale) {
        if (Sharp != nullptr) SDL_DestroyTexture(Sharp);
        Sharp = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  static_cast<int>(ScreenWidth) * scale.X, static_cast<int>(ScreenHeight) * scale.Y);
        if (Sharp != nullptr) SDL_SetTextureScaleMode(Sharp, SDL_ScaleModeLinear);
        SharpScale = scale;
        SharpStale = true;
    }
    if (Sharp != nullptr && SharpStale && SDL_SetRenderTarget(Renderer, Sharp) == 0) {
        SDL_RenderCopy(Renderer, Source, nullptr, nullptr);
        SDL_SetRenderTarget(Renderer, nullptr);
        SharpStale = false;
    }
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    const SDL_Rect target{picture.X, picture.Y, picture.W, picture.H};
    // Without a target texture the picture is still shown, only less evenly.
    SDL_RenderCopy(Renderer, Sharp != nullptr && !SharpStale ? Sharp : Source, nullptr, &target);
    SDL_RenderPresent(Renderer);
}

void WindowScreen::ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace qv
