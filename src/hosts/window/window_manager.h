// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whether a window manager looks after the window: full screen is a request
// to it, which nobody answers without one.

#include <SDL.h>

namespace qv {

// False only on an X server with no window manager running (no client owns
// the screen's WM_Sn selection, as ICCCM has every window manager do); other
// video drivers always have their compositor.
bool WindowManagerRuns(SDL_Window* window);

}  // namespace qv
