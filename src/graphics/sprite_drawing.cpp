// SPDX-License-Identifier: GPL-2.0-or-later
#include "graphics/sprite_drawing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "records/game_state.h"

namespace qv {

namespace {

constexpr std::size_t Stride = SurfaceWidth;

// How many pixels of a sprite row starting at column x and byte rowStart of
// the destination may be drawn: none past the right edge nor past the end.
// The game keeps every sprite inside; this only keeps a stray position from
// writing beyond the surface or wrapping into the next row.
std::size_t DrawableColumns(std::size_t x, std::size_t rowStart, std::size_t width, std::size_t surfaceSize) {
    if (x >= Stride || rowStart >= surfaceSize) return 0;
    return std::min({width, Stride - x, surfaceSize - rowStart});
}

// Pixels of row r in a frame of the given side; fewer than a row only when
// the frame is short, and then drawing stops after it.
std::size_t FrameColumns(std::size_t r, std::size_t side, std::size_t frameSize) {
    const std::size_t start = r * side;
    return start >= frameSize ? 0 : std::min(side, frameSize - start);
}

// What car pixel s paints over d, the byte that lies there; `hit` gains 0xFF
// when an opaque pixel lands on a solid colour. Branch-free, on byte masks,
// so that its loops run a vector at a time: a transparent pixel writes back
// what was there. The test reads d before this car's pixel replaces it, so a
// car never meets itself.
inline std::uint8_t CarPixel(std::uint8_t s, std::uint8_t d, std::uint8_t tag, std::uint8_t& hit) {
    const std::uint8_t opaque = s != 0 ? 0xFF : 0;
    const std::uint8_t solid = d < FirstFreeColour ? 0xFF : 0;
    hit |= opaque & solid;
    const auto painted = static_cast<std::uint8_t>(s + (tag & ~solid));
    return static_cast<std::uint8_t>((painted & opaque) | (d & ~opaque));
}

// Paints n pixels of a car row and returns non-zero if any opaque one lands
// on a solid colour.
inline std::uint8_t CarRow(const std::uint8_t* source, std::uint8_t* target, std::size_t n, std::uint8_t tag) {
    std::uint8_t hit = 0;
    // Not unrolled into single pixels where n is known, so it stays a loop
    // for the vectorizer.
#pragma GCC unroll 1
    for (std::size_t j = 0; j < n; ++j) target[j] = CarPixel(source[j], target[j], tag, hit);
    return hit;
}

// A whole car on the surface, the usual case: each row as two pieces of 16
// pixels that overlap in the middle, each one vector step. Both pieces are
// painted from what lay there before either is written back, so the overlap
// gets the same bytes twice; the hits are gathered a pixel column at a time
// and looked at once for the whole car.
constexpr std::size_t Piece = 16;
static_assert(CarFrameSide >= Piece && CarFrameSide <= 2 * Piece);
using PieceBytes = std::array<std::uint8_t, Piece>;

inline void PaintPiece(const std::uint8_t* source, PieceBytes& target, PieceBytes& hits, std::uint8_t tag) {
#pragma GCC unroll 1
    for (std::size_t j = 0; j < Piece; ++j) target[j] = CarPixel(source[j], target[j], tag, hits[j]);
}

std::uint8_t DrawWholeCar(const std::uint8_t* frame, std::uint8_t* topLeft, std::uint8_t tag) {
    constexpr std::size_t Second = CarFrameSide - Piece;
    PieceBytes hits{};
    for (std::size_t r = 0; r < CarFrameSide; ++r) {
        const std::uint8_t* source = frame + r * CarFrameSide;
        std::uint8_t* target = topLeft + r * Stride;
        PieceBytes first;
        PieceBytes second;
        std::memcpy(first.data(), target, Piece);
        std::memcpy(second.data(), target + Second, Piece);
        PaintPiece(source, first, hits, tag);
        PaintPiece(source + Second, second, hits, tag);
        std::memcpy(target, first.data(), Piece);
        std::memcpy(target + Second, second.data(), Piece);
    }
    std::uint8_t hit = 0;
    for (const std::uint8_t h : hits) hit |= h;
    return hit != 0 ? tag : 0;
}

}  // namespace

std::uint8_t DrawCar(std::uint16_t x, std::uint16_t y, std::span<const std::uint8_t> frame,
                     std::span<std::uint8_t> destination, std::uint8_t tag) {
    const std::size_t lastRowEnd = (std::size_t{y} + CarFrameSide - 1) * Stride + x + CarFrameSide;
    if (x + std::size_t{CarFrameSide} <= Stride && frame.size() >= CarFrameBytes && lastRowEnd <= destination.size())
        return DrawWholeCar(frame.data(), destination.data() + std::size_t{y} * Stride + x, tag);
    std::uint8_t result = 0;
    for (std::size_t r = 0; r < CarFrameSide; ++r) {
        const std::size_t columns = FrameColumns(r, CarFrameSide, frame.size());
        const std::size_t rowStart = (y + r) * Stride + x;
        const std::size_t n = std::min(columns, DrawableColumns(x, rowStart, columns, destination.size()));
        if (n != 0 && CarRow(frame.data() + r * CarFrameSide, destination.data() + rowStart, n, tag) != 0) result = tag;
        if (columns < CarFrameSide) break;
    }
    return result;
}

namespace {

// Eight item pixels at once, as bytes of a word: each opaque (non-zero)
// source byte replaces the one below it. (b & 7Fh) + 7Fh has its top bit set
// when b's low bits are not all zero and never carries into the next byte.
inline std::uint64_t PaintItemWord(std::uint64_t source, std::uint64_t below) {
    constexpr std::uint64_t Low = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t Top = 0x8080808080808080;
    const std::uint64_t opaqueTop = (((source & Low) + Low) | source) & Top;
    const std::uint64_t opaque = (opaqueTop >> 7) * 0xFF;
    return (source & opaque) | (below & ~opaque);
}

// A whole item on the surface, the usual case: each row as two words of 8
// pixels that overlap in the middle, both painted from what lay there before
// either is written back.
void DrawWholeItem(const std::uint8_t* frame, std::uint8_t* topLeft) {
    constexpr std::size_t Word = sizeof(std::uint64_t);
    constexpr std::size_t Second = ItemFrameSide - Word;
    static_assert(ItemFrameSide >= Word && ItemFrameSide <= 2 * Word);
    for (std::size_t r = 0; r < ItemFrameSide; ++r) {
        const std::uint8_t* source = frame + r * ItemFrameSide;
        std::uint8_t* target = topLeft + r * Stride;
        std::uint64_t s0, s1, d0, d1;
        std::memcpy(&s0, source, Word);
        std::memcpy(&s1, source + Second, Word);
        std::memcpy(&d0, target, Word);
        std::memcpy(&d1, target + Second, Word);
        const std::uint64_t first = PaintItemWord(s0, d0);
        const std::uint64_t second = PaintItemWord(s1, d1);
        std::memcpy(target, &first, Word);
        std::memcpy(target + Second, &second, Word);
    }
}

}  // namespace

void DrawItem(std::uint16_t x, std::uint16_t y, std::span<const std::uint8_t> itemFrame,
              std::span<std::uint8_t> destination) {
    const std::size_t lastRowEnd = (std::size_t{y} + ItemFrameSide - 1) * Stride + x + ItemFrameSide;
    if (x + std::size_t{ItemFrameSide} <= Stride && itemFrame.size() >= ItemFrameBytes &&
        lastRowEnd <= destination.size()) {
        DrawWholeItem(itemFrame.data(), destination.data() + std::size_t{y} * Stride + x);
        return;
    }
    for (std::size_t r = 0; r < ItemFrameSide; ++r) {
        const std::size_t columns = FrameColumns(r, ItemFrameSide, itemFrame.size());
        const std::size_t rowStart = (y + r) * Stride + x;
        const std::size_t n = std::min(columns, DrawableColumns(x, rowStart, columns, destination.size()));
        const std::uint8_t* source = itemFrame.data() + r * ItemFrameSide;
        std::uint8_t* target = destination.data() + rowStart;
        for (std::size_t j = 0; j < n; ++j) target[j] = source[j] != 0 ? source[j] : target[j];
        if (columns < ItemFrameSide) break;
    }
}

}  // namespace qv
