#include "graphics/sprite_drawing.h"

#include <cstddef>

#include "flow/game_state.h"

namespace qv {

namespace {

constexpr std::size_t Stride = SurfaceWidth;

// Byte of the destination under pixel (column, row) of a sprite at (x, y), or
// none when it falls right of the surface or past its end. The game keeps
// every sprite inside; this only keeps a stray position from writing beyond
// the surface or wrapping into the next row.
bool DestinationIndex(std::size_t x, std::size_t y, std::size_t column, std::size_t row,
                      std::size_t surfaceSize, std::size_t& index) {
    if (x + column >= Stride) return false;
    index = (y + row) * Stride + x + column;
    return index < surfaceSize;
}

}  // namespace

std::uint8_t DrawCar(std::uint16_t x, std::uint16_t y, std::span<const std::uint8_t> frame,
                     std::span<std::uint8_t> destination, std::uint8_t tag) {
    std::uint8_t result = 0;
    for (std::size_t r = 0; r < CarFrameSide; ++r) {
        for (std::size_t j = 0; j < CarFrameSide; ++j) {
            const std::size_t source = r * CarFrameSide + j;
            if (source >= frame.size()) return result;
            const std::uint8_t s = frame[source];
            std::size_t index = 0;
            if (s == 0 || !DestinationIndex(x, y, j, r, destination.size(), index)) continue;
            // The test reads what lies there before this car's pixel replaces
            // it, so a car never meets itself.
            const std::uint8_t d = destination[index];
            if (d < FirstFreeColour) {
                destination[index] = s;
                result = tag;
            } else {
                destination[index] = static_cast<std::uint8_t>(s + tag);
            }
        }
    }
    return result;
}

void DrawItem(std::uint16_t x, std::uint16_t y, std::span<const std::uint8_t> itemFrame,
              std::span<std::uint8_t> destination) {
    for (std::size_t r = 0; r < ItemFrameSide; ++r) {
        for (std::size_t j = 0; j < ItemFrameSide; ++j) {
            const std::size_t source = r * ItemFrameSide + j;
            if (source >= itemFrame.size()) return;
            const std::uint8_t s = itemFrame[source];
            std::size_t index = 0;
            if (s != 0 && DestinationIndex(x, y, j, r, destination.size(), index)) destination[index] = s;
        }
    }
}

}  // namespace qv
