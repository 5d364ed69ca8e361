// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one record that everything shared lives in, alive for the whole run.

#include <array>
#include <cstdint>
#include <span>

#include "records/sheet_layout.h"
#include "records/short_text.h"

namespace qv {

inline constexpr std::uint16_t SurfaceWidth = 320;
inline constexpr std::size_t BackBufferBytes = 64000;    // 320 x 200
inline constexpr std::size_t ArenaSurfaceBytes = 56320;  // 320 x 176
inline constexpr std::size_t SheetSurfaceBytes = 64000;  // 320 x 200
inline constexpr std::size_t CarFrameBytes = CarFrameSide * CarFrameSide;
inline constexpr std::size_t ItemFrameBytes = ItemFrameSide * ItemFrameSide;
inline constexpr std::size_t GlyphCellBytes = GlyphWidth * GlyphHeight;
// Rows 0 to 175 of the back buffer show the arena, 176 to 199 the scoreboard.
inline constexpr std::uint16_t ScoreboardTop = 176;

inline constexpr std::uint8_t Player1Tag = 1;
inline constexpr std::uint8_t Player2Tag = 32;

using Palette = std::array<std::uint8_t, 768>;  // 8-bit R, G, B per entry

struct PlayerCar {
    std::uint16_t X = 0;
    std::uint16_t Y = 0;
    std::uint8_t Heading = 0;
    std::uint8_t DriveForward = 0;
    std::uint8_t Energy = 0;
    std::uint16_t Score = 0;
    std::uint8_t Tag = 0;
    std::span<std::uint8_t> CarFrame;  // 22 x 22
    ShortText ScoreText;
};

struct BonusItem {
    std::uint8_t Cell = 0;
    std::uint8_t OffsetX = 0;
    std::uint8_t OffsetY = 0;
    std::uint16_t X = 0;
    std::uint16_t Y = 0;
    std::uint8_t Kind = 0;
    friend bool operator==(const BonusItem&, const BonusItem&) = default;
};

// A step of a car, in pixels; added to a position modulo 65536.
struct Step {
    std::int16_t Dx = 0;
    std::int16_t Dy = 0;
    friend bool operator==(const Step&, const Step&) = default;
};

struct GameState {
    std::array<PlayerCar, 2> Players = [] {
        std::array<PlayerCar, 2> players{};
        players[0].Tag = Player1Tag;  // the tags never change
        players[1].Tag = Player2Tag;
        return players;
    }();
    BonusItem Bonus;
    Step PendingStep;
    std::uint8_t ContactTag = 0;
    std::span<std::uint8_t> BackBuffer;    // 320 x 200
    std::span<std::uint8_t> ArenaSurface;  // 320 x 176
    std::span<std::uint8_t> SheetSurface;  // 320 x 200, rows 0 to 119 decoded
    std::span<std::uint8_t> ItemFrame;     // 12 x 12
    std::span<std::uint8_t> GlyphCell;     // 10 x 9
    Palette Colours{};
};

}  // namespace qv
