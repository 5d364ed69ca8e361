// SPDX-License-Identifier: GPL-2.0-or-later
#include "graphics/sheet_cutting.h"

#include <algorithm>
#include <cstddef>

#include "records/game_state.h"

namespace qv {

namespace {

constexpr std::ptrdiff_t SheetStride = SheetWidth;
constexpr std::ptrdiff_t LetterBandOffset = LetterBandTop * SheetStride;
// Digit codes are counted from '0' at row 110, the blank row just above the
// digit band, so digits come out one pixel lower than letters.
constexpr std::ptrdiff_t DigitBandOffset = (DigitBandTop - 1) * SheetStride;

// The bytes of [offset, offset + width) that lie inside `area`; none when the
// range starts outside it.
template <typename Byte>
std::span<Byte> Clamped(std::span<Byte> area, std::ptrdiff_t offset, std::size_t width) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= area.size()) return {};
    const auto start = static_cast<std::size_t>(offset);
    return area.subspan(start, std::min(width, area.size() - start));
}

// Copies a Width x Height block whose top-left byte is at `start` in the
// sheet into `destination`, one machine copy per row so that interrupts may
// fall between the rows.
template <std::size_t Width, std::size_t Height>
void CutBlock(Machine& pc, std::span<const std::uint8_t> sheet, std::ptrdiff_t start,
              std::span<std::uint8_t> destination) {
    constexpr auto LastRowStart = static_cast<std::ptrdiff_t>(Height - 1) * SheetStride;
    // The usual case: the whole block inside the sheet and the buffer.
    if (start >= 0 && static_cast<std::size_t>(start + LastRowStart) + Width <= sheet.size() &&
        destination.size() >= Width * Height) {
        pc.CopyRows<Width>(sheet.data() + start, SheetStride, destination.data(), Height);
        return;
    }
    for (std::size_t r = 0; r < Height; ++r) {
        const auto rowStart = start + static_cast<std::ptrdiff_t>(r) * SheetStride;
        const auto source = Clamped(sheet, rowStart, Width);
        const auto target = Clamped(destination, static_cast<std::ptrdiff_t>(r * Width), Width);
        // Only a short sheet or buffer leaves a row with nothing to copy.
        if (!source.empty() && !target.empty()) pc.CopyBytes(source, target);
    }
}

}  // namespace

void CutCarFrame(Machine& pc, std::span<const std::uint8_t> sheet, std::uint8_t frame,
                 std::span<std::uint8_t> destination) {
    // Frames 0 to 11 fill the top band, 12 to 23 the one below it.
    const bool lowerBand = frame >= CarFramesPerRow;
    const std::size_t top = lowerBand ? CarFrameSide : 0;
    const std::size_t left = (lowerBand ? frame - CarFramesPerRow : frame) * CarFrameSide;
    CutBlock<CarFrameSide, CarFrameSide>(pc, sheet, static_cast<std::ptrdiff_t>(top * SheetStride + left), destination);
}

void CutItemFrame(Machine& pc, std::span<const std::uint8_t> sheet, std::uint8_t kind,
                  std::span<std::uint8_t> itemFrame) {
    const std::size_t left = std::size_t{kind} * ItemFrameSide;
    CutBlock<ItemFrameSide, ItemFrameSide>(pc, sheet, static_cast<std::ptrdiff_t>(ItemBandTop * SheetStride + left),
                                           itemFrame);
}

void CutGlyph(Machine& pc, std::span<const std::uint8_t> sheet, std::uint8_t code, std::span<std::uint8_t> glyphCell) {
    // A plain signed offset: codes below '0' reach back into the rows above
    // row 110, and every code 0 to 255 starts within rows 101 to 110.
    const std::ptrdiff_t start = code >= 'A' ? LetterBandOffset + (std::ptrdiff_t{code} - 'A') * GlyphWidth
                                             : DigitBandOffset + (std::ptrdiff_t{code} - '0') * GlyphWidth;
    CutBlock<GlyphWidth, GlyphHeight>(pc, sheet, start, glyphCell);
}

}  // namespace qv
