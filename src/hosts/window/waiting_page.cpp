// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/waiting_page.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qv {
namespace {

using Style = ShownLine::Style;

std::size_t IndexOf(Style style) { return static_cast<std::size_t>(style); }

// The page's colours: its text, its headings and commands, and the boxes
// behind the commands.
constexpr SDL_Color TextColour{0xd8, 0xd8, 0xd8, 0xff};
constexpr SDL_Color BrightColour{0xf0, 0xf0, 0xf0, 0xff};
constexpr SDL_Color CommandBox{0x30, 0x30, 0x30, 0xff};

// Sizes in pixels, from the window's: the text a thirtieth of its height, and
// a fortieth of its width at most, so that a command fits on one line.
int TextSize(int w, int h) { return std::clamp(std::min(h / 30, w / 40), 9, 64); }
int SizeOf(Style style, int text) { return style == Style::Heading ? text * 9 / 5 : text; }
// A line's share of the page's width at most.
constexpr int WidthPercent = 92;
// No line is made smaller than this to fit.
constexpr int MinimumSize = 8;

// The file fontconfig gives for `name` (a pattern such as "monospace"), or
// empty.
std::string FontFile(const char* name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pattern == nullptr) return {};
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return {};
    FcChar8* file = nullptr;
    std::string path;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
        path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
    return path;
}

}  // namespace

std::unique_ptr<WaitingPage> WaitingPage::Open(std::vector<ShownLine> lines, std::string& error) {
    std::unique_ptr<WaitingPage> page(new WaitingPage());
    page->Lines = std::move(lines);
    if (FcInit() == FcFalse) {
        error = "fontconfig did not start";
        return nullptr;
    }
    page->FontFiles[IndexOf(Style::Heading)] = FontFile("sans-serif:bold");
    page->FontFiles[IndexOf(Style::Text)] = FontFile("sans-serif");
    page->FontFiles[IndexOf(Style::Command)] = FontFile("monospace");
    for (const std::string& file : page->FontFiles) {
        if (file.empty()) {
            error = "fontconfig found no sans-serif or monospace font";
            return nullptr;
        }
    }
    if (TTF_Init() != 0) {
        error = TTF_GetError();
        return nullptr;
    }
    page->Started = true;
    // A font that cannot be opened says so now, not at the first draw.
    for (const Style style : {Style::Heading, Style::Text, Style::Command}) {
        if (page->FontFor(style, 16) == nullptr) {
            error = page->FontFiles[IndexOf(style)] + ": " + TTF_GetError();
            return nullptr;
        }
    }
    return page;
}

WaitingPage::~WaitingPage() {
    for (OpenFont& open : Fonts)
        if (open.Font != nullptr) TTF_CloseFont(open.Font);
    if (Started) TTF_Quit();
}

TTF_Font* WaitingPage::FontFor(Style style, int size) const {
    OpenFont& open = Fonts[IndexOf(style)];
    if (open.Font != nullptr && open.Size == size) return open.Font;
    if (open.Font != nullptr) TTF_CloseFont(open.Font);
    open = {size, TTF_OpenFont(FontFiles[IndexOf(style)].c_str(), size)};
    return open.Font;
}

int WaitingPage::Width(Style style, int size, const std::string& text) const {
    TTF_Font* font = FontFor(style, size);
    int w = 0;
    if (font == nullptr || TTF_SizeUTF8(font, text.c_str(), &w, nullptr) != 0) return 0;
    return w;
}

std::vector<std::string> WaitingPage::Pieces(Style style, int size, const std::string& text, int widest) const {
    std::vector<std::string> pieces;
    std::string rest = text;
    while (Width(style, size, rest) > widest) {
        // The longest start that fits, a character at least, cut between characters.
        std::size_t fits = 1;
        std::size_t over = rest.size();
        while (fits + 1 < over) {
            const std::size_t middle = (fits + over) / 2;
            (Width(style, size, rest.substr(0, middle)) <= widest ? fits : over) = middle;
        }
        while (fits > 1 && (static_cast<unsigned char>(rest[fits]) & 0xc0) == 0x80) --fits;
        // At a space, if there is one: the space ends the piece, unseen.
        // Without one, as a link is cut: before its "#" (so that a match's
        // code stays whole), or after a "/" in the piece's second half.
        const std::size_t space = rest.rfind(' ', fits);
        const std::size_t mark = rest.rfind('#', fits);
        const std::size_t slash = rest.rfind('/', fits - 1);
        std::size_t end = fits;
        std::size_t cut = fits;
        if (space != std::string::npos && space > 0) {
            end = space;
            cut = space + 1;
        } else if (mark != std::string::npos && mark > 0) {
            end = cut = mark;
        } else if (slash != std::string::npos && (slash + 1) * 2 >= fits) {
            end = cut = slash + 1;
        }
        pieces.push_back(rest.substr(0, end));
        rest.erase(0, cut);
    }
    pieces.push_back(std::move(rest));
    return pieces;
}

std::vector<WaitingPage::Placed> WaitingPage::Layout(int w, int h) const {
    const int widest = w * WidthPercent / 100;
    std::vector<Placed> placed;
    int y = 0;
    // The largest text size at which the whole page fits the height.
    for (int text = TextSize(w, h);; --text) {
        placed.clear();
        y = 0;
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            const ShownLine& line = Lines[i];
            int size = SizeOf(line.Kind, text);
            // Too wide: smaller by the share it is too wide by, down to two
            // thirds of its size; what is still too wide goes on in more pieces.
            const int smallest = std::max(MinimumSize, size * 2 / 3);
            for (int width = Width(line.Kind, size, line.Text); width > widest && size > smallest;
                 width = Width(line.Kind, size, line.Text))
                size = std::max(smallest, std::min(size - 1, static_cast<int>(std::int64_t{size} * widest / width)));
            const int height = FontFor(line.Kind, size) != nullptr ? TTF_FontHeight(FontFor(line.Kind, size)) : size;
            // More space around a heading, less between commands.
            const bool heading = line.Kind == Style::Heading || (i > 0 && Lines[i - 1].Kind == Style::Heading);
            const bool commands = line.Kind == Style::Command && i > 0 && Lines[i - 1].Kind == Style::Command;
            if (i > 0) y += heading ? text : commands ? text / 2 : text * 2 / 3;
            bool first = true;
            for (std::string& piece : Pieces(line.Kind, size, line.Text, widest)) {
                // The pieces of a command share one box.
                if (!first && line.Kind != Style::Command) y += text / 6;
                first = false;
                const int pieceWidth = Width(line.Kind, size, piece);
                placed.push_back({{(w - pieceWidth) / 2, y, pieceWidth, height}, size, i, std::move(piece)});
                y += height;
            }
        }
        if (y <= h * 95 / 100 || text <= MinimumSize) break;
    }
    // The page stands a little above the middle, as a title does.
    const int top = std::max(0, (h - y) * 2 / 5);
    for (Placed& piece : placed) piece.Box.y += top;
    return placed;
}

bool WaitingPage::Draw(SDL_Surface* target) const {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    bool whole = true;
    for (const Placed& piece : Layout(target->w, target->h)) {
        if (piece.Text.empty()) continue;
        const Style style = Lines[piece.Line].Kind;
        SDL_Rect box = piece.Box;
        if (style == Style::Command) {
            const int pad = std::max(2, piece.Size / 3);
            SDL_Rect back{box.x - pad, box.y - pad / 2, box.w + 2 * pad, box.h + pad};
            SDL_FillRect(target, &back, SDL_MapRGB(target->format, CommandBox.r, CommandBox.g, CommandBox.b));
        }
        TTF_Font* font = FontFor(style, piece.Size);
        const SDL_Color colour = style == Style::Text ? TextColour : BrightColour;
        SDL_Surface* letters = font != nullptr ? TTF_RenderUTF8_Blended(font, piece.Text.c_str(), colour) : nullptr;
        if (letters == nullptr) {
            whole = false;
            continue;
        }
        SDL_BlitSurface(letters, nullptr, target, &box);
        SDL_FreeSurface(letters);
    }
    return whole;
}

}  // namespace qv
