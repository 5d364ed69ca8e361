// SPDX-License-Identifier: GPL-2.0-or-later
// The window host while an online match is set up: the waiting page, and
// the keys that work before the game starts.

#include <cstdio>

#include "hosts/window/window_host.h"

namespace qv {

void WindowHost::ShowWaiting(std::vector<ShownLine> lines) {
    std::string error;
    auto page = WaitingPage::Open(std::move(lines), error);
    // The terminal says it all too: the window then stays black.
    if (!page) std::fprintf(stderr, "quindravolex: the window cannot show the match's details: %s\n", error.c_str());
    Screen->ShowPage(std::move(page));
}

std::optional<int> WindowHost::WaitingEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: return 0;
        case SDL_WINDOWEVENT: Screen->RedrawAll(); break;
        case SDL_KEYDOWN:
            if (event.key.repeat != 0) break;
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return 0;
            if (event.key.keysym.scancode == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0)
                Screen->ToggleFullScreen();
            break;
        default: break;
    }
    return std::nullopt;
}

}  // namespace qv
