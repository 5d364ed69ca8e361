#pragma once
// The window and what it shows: a 320 x 200 picture enlarged by whole
// numbers with sharp pixels, then smoothly to the largest 4:3 rectangle that
// fits the window, black around it.

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/window_picture.h"

namespace qv {

class WindowScreen {
public:
    // Opens the window at its default size; on failure returns null and says why.
    static std::unique_ptr<WindowScreen> Open(std::string& error);
    ~WindowScreen();
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    // Takes a new picture; it shows at the next Present.
    void Upload(const FrameColours& frame);
    // Draws the last picture into the window as it now is, and shows it.
    void Present();
    void ToggleFullScreen();

private:
    WindowScreen() = default;

    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Source = nullptr;  // 320 x 200, sampled nearest
    SDL_Texture* Sharp = nullptr;   // the whole enlargement, sampled linearly
    WholeScale SharpScale{0, 0};
    bool SharpStale = true;
};

}  // namespace qv
