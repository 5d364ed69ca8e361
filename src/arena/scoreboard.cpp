#include "arena/scoreboard.h"

#include <algorithm>
#include <cstring>

#include "graphics/sheet_cutting.h"

namespace qv {

namespace {

constexpr std::size_t BackBufferHeight = BackBufferBytes / SurfaceWidth;
constexpr std::uint16_t GlyphAdvance = 9;  // one less than a cell: neighbours share a column
constexpr std::uint16_t ScoreRow = 187;
constexpr std::uint16_t Score1Left = 80;
constexpr std::uint16_t Score2Left = 240;
constexpr std::uint8_t ScoreCells = 5;

constexpr std::uint16_t BarRow = 180;
constexpr std::uint16_t Bar2Left = 170;
constexpr std::uint8_t Bar1Colour = 40;
constexpr std::uint8_t Bar2Colour = 72;  // bar 1's colour shifted by player 2's tag
constexpr int BarFullLength = 128;

std::uint8_t& BarPixel(GameState& state, int x) {
    return state.BackBuffer[std::size_t{BarRow} * SurfaceWidth + static_cast<std::size_t>(x)];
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
        PutGlyph(state, static_cast<std::uint16_t>(left), y);
    }
}

}  // namespace

void PutGlyph(GameState& state, std::uint16_t x, std::uint16_t y) {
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

void DrawText(Game& game, std::uint16_t x, std::uint16_t y, std::string_view text, std::uint8_t count) {
    // A plain text has no positions beyond its end, so count is held to its length.
    const auto drawn = static_cast<std::uint8_t>(std::min<std::size_t>(count, text.size()));
    DrawCharacters(game, x, y, drawn, [text](std::uint8_t i) { return text[i - 1u]; });
}

void DrawText(Game& game, std::uint16_t x, std::uint16_t y, const ShortText& text, std::uint8_t count) {
    // Positions beyond the length hold what an earlier, longer text left.
    DrawCharacters(game, x, y, count, [&text](std::uint8_t i) { return text.At(i); });
}

void DrawScores(Game& game) {
    auto& [car1, car2] = game.State.Players;
    car1.ScoreText.Assign(game.Pc.DecimalText(car1.Score).View());
    car2.ScoreText.Assign(game.Pc.DecimalText(car2.Score).View());
    // Always five cells: a shorter number leaves the tail of the previous
    // text (or the start-up blanks) showing after its digits.
    DrawText(game, Score1Left, ScoreRow, car1.ScoreText, ScoreCells);
    DrawText(game, Score2Left, ScoreRow, car2.ScoreText, ScoreCells);
}

void DrawEnergyBars(GameState& state) {
    // Energy E covers E + 1 pixels, the end included.
    for (int i = 0; i <= state.Players[0].Energy; ++i) BarPixel(state, i) = Bar1Colour;
    for (int i = 0; i <= state.Players[1].Energy; ++i) BarPixel(state, Bar2Left + i) = Bar2Colour;
}

void TrimEnergyBars(GameState& state) {
    // Both bars every time, whichever car lost energy. Nothing ever redraws
    // them, so a bar shows the lowest energy its car has had.
    for (int i = BarFullLength; i >= state.Players[0].Energy; --i) BarPixel(state, i) = 0;
    for (int i = BarFullLength; i >= state.Players[1].Energy; --i) BarPixel(state, Bar2Left + i) = 0;
}

}  // namespace qv
