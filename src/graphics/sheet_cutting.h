// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Cuts car frames, item pictures and glyphs out of the decoded sheet, one
// byte copy of the machine per row.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/machine.h"
#include "records/sheet_layout.h"

namespace qv {

// Frame 0 to 23 into a 22 x 22 car frame.
void CutCarFrame(Machine& pc, std::span<const std::uint8_t> sheet, std::uint8_t frame,
                 std::span<std::uint8_t> destination);
// Kind 0 to 4 into the 12 x 12 item frame.
void CutItemFrame(Machine& pc, std::span<const std::uint8_t> sheet, std::uint8_t kind,
                  std::span<std::uint8_t> itemFrame);
// Copies a width x height block whose top-left byte is at `start` in the
// sheet into `destination`, one machine copy per row so that interrupts may
// fall between the rows; each row only as far as it lies inside both. The
// rare case, out of line: a block reaching past the sheet or the buffer.
void CutClippedBlock(Machine& pc, std::span<const std::uint8_t> sheet, std::ptrdiff_t start, std::size_t width,
                     std::size_t height, std::span<std::uint8_t> destination);

// The same for a block of known size, wholly inside in the usual case.
template <std::size_t Width, std::size_t Height>
inline void CutBlock(Machine& pc, std::span<const std::uint8_t> sheet, std::ptrdiff_t start,
                     std::span<std::uint8_t> destination) {
    constexpr auto LastRowStart = static_cast<std::ptrdiff_t>(Height - 1) * SheetWidth;
    if (start >= 0 && static_cast<std::size_t>(start + LastRowStart) + Width <= sheet.size() &&
        destination.size() >= Width * Height) {
        pc.CopyRows<Width>(sheet.data() + start, SheetWidth, destination.data(), Height);
        return;
    }
    CutClippedBlock(pc, sheet, start, Width, Height, destination);
}

// The glyph a character code selects into the 10 x 9 glyph cell. Inline: a
// text cuts one for every character.
inline void CutGlyph(Machine& pc, std::span<const std::uint8_t> sheet, std::uint8_t code,
                     std::span<std::uint8_t> glyphCell) {
    constexpr std::ptrdiff_t LetterBandOffset = std::ptrdiff_t{LetterBandTop} * SheetWidth;
    // Digit codes are counted from '0' at row 110, the blank row just above
    // the digit band, so digits come out one pixel lower than letters.
    constexpr std::ptrdiff_t DigitBandOffset = std::ptrdiff_t{DigitBandTop - 1} * SheetWidth;
    // A plain signed offset: codes below '0' reach back into the rows above
    // row 110, and every code 0 to 255 starts within rows 101 to 110.
    const std::ptrdiff_t start = code >= 'A' ? LetterBandOffset + (std::ptrdiff_t{code} - 'A') * GlyphWidth
                                             : DigitBandOffset + (std::ptrdiff_t{code} - '0') * GlyphWidth;
    CutBlock<GlyphWidth, GlyphHeight>(pc, sheet, start, glyphCell);
}

}  // namespace qv
