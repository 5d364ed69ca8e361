// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window's page while an online match is set up, before the game has a
// picture: its lines centred on black in the page's colours, at a size that
// follows the window's; a line too wide is made smaller, down to two thirds,
// and what is still too wide goes on in more pieces, cut at spaces where it
// can be, a link before its "#" or after a "/". The letters come from the desktop's own fonts (fontconfig's
// sans-serif and monospace), drawn by SDL_ttf.

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "hosts/window/waiting_lines.h"

namespace qv {

class WaitingPage {
public:
    // The page of `lines`; null, with `error` saying why, when its fonts
    // cannot be found or opened.
    static std::unique_ptr<WaitingPage> Open(std::vector<ShownLine> lines, std::string& error);
    ~WaitingPage();
    WaitingPage(const WaitingPage&) = delete;
    WaitingPage& operator=(const WaitingPage&) = delete;

    // A line, or a piece of one too long for the page.
    struct Placed {
        SDL_Rect Box{};        // where its letters go
        int Size = 0;          // their height in pixels
        std::size_t Line = 0;  // which of the lines it belongs to
        std::string Text;
    };
    // Where each line goes on a page of w x h pixels, top to bottom.
    std::vector<Placed> Layout(int w, int h) const;
    // Fills `target` with the page; false when a line could not be drawn.
    bool Draw(SDL_Surface* target) const;

private:
    WaitingPage() = default;
    // The line's font at `size` pixels; null when it cannot be opened.
    TTF_Font* FontFor(ShownLine::Style style, int size) const;
    int Width(ShownLine::Style style, int size, const std::string& text) const;
    // `text` cut into pieces no wider than `widest`, at spaces where it can
    // be, else as a link is cut.
    std::vector<std::string> Pieces(ShownLine::Style style, int size, const std::string& text, int widest) const;

    std::vector<ShownLine> Lines;
    std::array<std::string, 3> FontFiles;  // by style
    bool Started = false;                  // TTF_Init succeeded
    // The fonts last opened, by style, at the sizes last asked for.
    struct OpenFont {
        int Size = 0;
        TTF_Font* Font = nullptr;
    };
    mutable std::array<OpenFont, 3> Fonts{};
};

}  // namespace qv
