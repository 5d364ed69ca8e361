// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whether a window manager looks after the window: full screen is a request
// to it, which nobody answers without one. And the window's size as the X
// server has it, which SDL's may part from when the window manager goes.

#include <SDL.h>

#include <optional>

namespace qv {

// False only on an X server with no window manager running (no client owns
// the screen's WM_Sn selection, as ICCCM has every window manager do); other
// video drivers always have their compositor.
bool WindowManagerRuns(SDL_Window* window);

struct WindowSize {
    int W = 0;
    int H = 0;
};
// The size of the window on its X server; none on other video drivers.
std::optional<WindowSize> ServersWindowSize(SDL_Window* window);

}  // namespace qv
