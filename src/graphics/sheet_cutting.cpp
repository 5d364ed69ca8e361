// SPDX-License-Identifier: GPL-2.0-or-later
#include "graphics/sheet_cutting.h"

#include <algorithm>

#include "records/game_state.h"

namespace qv {

namespace {

constexpr std::ptrdiff_t SheetStride = SheetWidth;

// The bytes of [offset, offset + width) that lie inside `area`; none when the
// range starts outside it.
template <typename Byte>
std::span<Byte> Clamped(std::span<Byte> area, std::ptrdiff_t offset, std::size_t width) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= area.size()) return {};
    const auto start = static_cast<std::size_t>(offset);
    return area.subspan(start, std::min(width, area.size() - start));
}

}  // namespace

void CutClippedBlock(Machine& pc, std::span<const std::uint8_t> sheet, std::ptrdiff_t start, std::size_t width,
                     std::size_t height, std::span<std::uint8_t> destination) {
    for (std::size_t r = 0; r < height; ++r) {
        const auto rowStart = start + static_cast<std::ptrdiff_t>(r) * SheetStride;
        const auto source = Clamped(sheet, rowStart, width);
        const auto target = Clamped(destination, static_cast<std::ptrdiff_t>(r * width), width);
        // Only a short sheet or buffer leaves a row with nothing to copy.
        if (!source.empty() && !target.empty()) pc.CopyBytes(source, target);
    }
}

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

}  // namespace qv
