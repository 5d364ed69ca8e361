// The sheet's 256-colour palette and the colour indices the game relies on.
// The game tests and shifts indices without looking at colours, so the index
// layout below is fixed; the colours themselves are ours to choose.
#pragma once

#include <array>
#include <cstdint>

namespace qv::sheetgen {

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

namespace colour {
inline constexpr std::uint8_t kTransparent = 0;
// Glyphs: a grey ramp from white to black.
inline constexpr std::uint8_t kGlyphWhite = 1;
inline constexpr std::uint8_t kGlyphBlack = 7;
// Item yellows (banana), light to dark.
inline constexpr std::uint8_t kItemYellowFirst = 8;
// The car's greys lie on a ramp so that player 1's shift by one stays grey.
inline constexpr std::uint8_t kGreyRampFirst = 16;
inline constexpr std::uint8_t kGreyRampLast = 31;
inline constexpr std::uint8_t kRedRampFirst = 32;     // (255, 0, 0)
inline constexpr std::uint8_t kEnergyRed = 40;        // (155, 0, 0), player 1's energy bar
inline constexpr std::uint8_t kRedRampLast = 47;      // (64, 0, 0)
inline constexpr std::uint8_t kPinkRampFirst = 48;    // (255, 218, 218)
inline constexpr std::uint8_t kPinkRampLast = 55;
// Player 2's car greys: where its shift by 32 moves the car greys 24-26.
inline constexpr std::uint8_t kCarGreysPlayer2First = 56;
inline constexpr std::uint8_t kCarGreysPlayer2Last = 58;
inline constexpr std::uint8_t kGreenRampFirst = 64;   // (0, 210, 0)
inline constexpr std::uint8_t kEnergyGreen = 72;      // (0, 116, 0), player 2's energy bar
inline constexpr std::uint8_t kGreenRampLast = 79;    // (0, 34, 0)
inline constexpr std::uint8_t kPaleGreenFirst = 80;   // (170, 252, 164)
inline constexpr std::uint8_t kPaleGreenLast = 87;    // (0, 164, 0)
inline constexpr std::uint8_t kItemOrangeFirst = 88;  // item oranges, light to dark
// Barriers: the only solid colours of the arena tiles.
inline constexpr std::uint8_t kBarrierOutline = 96;
inline constexpr std::uint8_t kBarrierDark = 97;
inline constexpr std::uint8_t kBarrierMid = 98;
inline constexpr std::uint8_t kBarrierBright = 99;
// Free ground: light beige (100) to dark brown (127). Anything from 100 up
// can be driven over.
inline constexpr std::uint8_t kSandFirst = 100;
inline constexpr std::uint8_t kSandLast = 127;
// The car's drop shadow and where the two players' shifts move it.
inline constexpr std::uint8_t kCarShadow = 128;
inline constexpr std::uint8_t kCarShadowPlayer1 = 129;
inline constexpr std::uint8_t kCarShadowPlayer2 = 160;
inline constexpr std::uint8_t kCarShadowBoth = 161;
inline constexpr std::uint8_t kFirstFree = 100;  // lowest index that is not solid
inline constexpr std::uint8_t kPlayer1Tag = 1;
inline constexpr std::uint8_t kPlayer2Tag = 32;
}  // namespace colour

Palette build_sheet_palette();

}  // namespace qv::sheetgen
