#pragma once
// Text in the sheet's font, and the scoreboard band: labels, scores and
// energy bars.

#include <cstdint>
#include <string_view>

#include "flow/game.h"

namespace qv {

// Copies the glyph cell opaquely into the back buffer at (x, y).
void PutGlyph(GameState& state, std::uint16_t x, std::uint16_t y);
// Draws characters 1 to count of text; character i lands at x + 9i.
void DrawText(Game& game, std::uint16_t x, std::uint16_t y, std::string_view text, std::uint8_t count);
void DrawText(Game& game, std::uint16_t x, std::uint16_t y, const ShortText& text, std::uint8_t count);
// Both scores as text, five positions each.
void DrawScores(Game& game);
// Both bars in full for the current energies.
void DrawEnergyBars(GameState& state);
// Clears both bars from position 128 down to the current energies.
void TrimEnergyBars(GameState& state);

}  // namespace qv
