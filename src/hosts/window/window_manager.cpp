// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_manager.h"

#include <X11/Xlib.h>

#include <string>

#include "hosts/window/x11_window.h"

namespace qv {

bool WindowManagerRuns(SDL_Window* window) {
    const auto info = X11Window(window);
    if (!info) return true;
    Display* display = info->info.x11.display;
    // The selection's owner leaves with its client: a window manager that
    // ended owns nothing, whatever properties it left on the root window.
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.c_str(), False);
    return XGetSelectionOwner(display, atom) != None;
}

std::optional<WindowSize> ServersWindowSize(SDL_Window* window) {
    const auto info = X11Window(window);
    if (!info) return std::nullopt;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(info->info.x11.display, info->info.x11.window, &attributes) == 0) return std::nullopt;
    return WindowSize{attributes.width, attributes.height};
}

}  // namespace qv
