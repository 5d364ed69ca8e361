// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/x11_window.h"

namespace qv {

std::optional<SDL_SysWMinfo> X11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return info;
}

}  // namespace qv
