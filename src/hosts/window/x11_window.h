// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The X11 side of an SDL window, for the few calls SDL has no word for.
// Included by the host's files that speak to Xlib themselves only, since it
// brings in Xlib's names.

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>

namespace qv {

// The window's display connection and X window; none on other video drivers.
std::optional<SDL_SysWMinfo> X11Window(SDL_Window* window);

}  // namespace qv
