#pragma once
// The window and what it shows: the picture made by PictureScaler at the
// window's size in pixels, copied one to one.

#include <SDL.h>

#include <memory>
#include <string>

#include "hosts/window/picture.h"
#include "hosts/window/scaler.h"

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
    SDL_Texture* Output = nullptr;  // the window's size in pixels
    PictureScaler Scaler;
    FrameColours Frame{};
    bool OutputStale = true;
};

}  // namespace qv
