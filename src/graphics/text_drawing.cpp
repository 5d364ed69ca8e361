// SPDX-License-Identifier: GPL-2.0-or-later
#include "graphics/text_drawing.h"

#include <algorithm>
#include <cstring>

#include "graphics/sheet_cutting.h"

namespace qv {

namespace {

constexpr std::size_t BackBufferHeight = BackBufferBytes / SurfaceWidth;
constexpr std::uint16_t GlyphAdvance = 9;  // one less than a cell: neighbours share a column

// PutGlyph's work, inline where each character of a text is placed.
inline void PlaceGlyph(GameState& state, std::uint16_t x, std::uint16_t y) {
    // The glyph's black background is copied too: a cell replaces what was
    // under it. A cell reaching past the right or bottom edge is clipped
    // rather than wrapped into the next row or written past the buffer.
    if (x >= SurfaceWidth) return;
    const std::size_t width = std::min<std::size_t>(GlyphWidth, SurfaceWidth - x);
    for (std::size_t r = 0; r < GlyphHeight && y + r < BackBufferHeight; ++r) {
        const auto source = state.GlyphCell.subspan(r * GlyphWidth, width);
        const auto target = state.BackBuffer.subspan((y + r) * SurfaceWidth + x, width);
        // A whole row, the common case, is a copy of known size the compiler
        // makes without a call.
        if (width == GlyphWidth) {
            std::memcpy(target.data(), source.data(), GlyphWidth);
        } else {
            std::copy(source.begin(), source.end(), target.begin());
        }
    }
}

// Cuts and places characters 1 to count; CharAt(i) gives character i.
template <typename CharAt>
void DrawCharacters(Game& game, std::uint16_t x, std::uint16_t y, std::uint8_t count, CharAt charAt) {
    GameState& state = game.State;
    for (int i = 1; i <= count; ++i) {
        const std::size_t left = std::size_t{x} + std::size_t{GlyphAdvance} * static_cast<std::size_t>(i);
        if (left >= SurfaceWidth) return;  // nothing further would show
        CutGlyph(game.Pc, state.SheetSurface, static_cast<std::uint8_t>(charAt(static_cast<std::uint8_t>(i))),
                 state.GlyphCell);
        PlaceGlyph(state, static_cast<std::uint16_t>(left), y);
    }
}

}  // namespace

void PutGlyph(GameState& state, std::uint16_t x, std::uint16_t y) { PlaceGlyph(state, x, y); }

void DrawText(Game& game, std::uint16_t x, std::uint16_t y, std::string_view text, std::uint8_t count) {
    // A plain text has no positions beyond its end, so count is held to its length.
    const auto drawn = static_cast<std::uint8_t>(std::min<std::size_t>(count, text.size()));
    DrawCharacters(game, x, y, drawn, [text](std::uint8_t i) { return text[i - 1u]; });
}

void DrawText(Game& game, std::uint16_t x, std::uint16_t y, const ShortText& text, std::uint8_t count) {
    // Positions beyond the length hold what an earlier, longer text left.
    DrawCharacters(game, x, y, count, [&text](std::uint8_t i) { return text.At(i); });
}

}  // namespace qv
