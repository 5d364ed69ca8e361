#pragma once
// The arithmetic of the window's picture, kept apart from SDL: the colours
// the DAC shows in the window's own pixel format, the 4:3 place of the
// picture in the window, and the whole enlargement that keeps every source
// row the same height.

#include <array>
#include <cstdint>
#include <span>

#include "hosts/shared/dac_colours.h"
#include "platform/machine.h"

namespace qv {

struct PictureRect {
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

struct WholeScale {
    int X = 1;
    int Y = 1;
    friend bool operator==(const WholeScale&, const WholeScale&) = default;
};

using FrameColours = std::array<std::uint32_t, ScreenWidth * ScreenHeight>;

// A 32-bit pixel format with 8 bits a colour: where red, green and blue go,
// and the bits every pixel carries besides (an opaque alpha, if any).
struct PixelLayout {
    int RedShift = 16;
    int GreenShift = 8;
    int BlueShift = 0;
    std::uint32_t Opaque = 0xFF000000u;  // 0xAARRGGBB unless told

    std::uint32_t Pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        return Opaque | std::uint32_t{r} << RedShift | std::uint32_t{g} << GreenShift | std::uint32_t{b} << BlueShift;
    }
    std::uint32_t Black() const { return Opaque; }
    friend bool operator==(const PixelLayout&, const PixelLayout&) = default;
};

// Video memory through the DAC as pixels of `layout`; black outside mode 13h.
void ConvertFrame(const VideoMemory& screen, const DacColours& dac, std::uint8_t mode, const PixelLayout& layout,
                  FrameColours& out);

// The largest 4:3 rectangle centred in an output of w x h pixels.
PictureRect LetterboxRect(int w, int h);

// The smallest whole enlargement of 320 x 200 that covers `target` on each
// axis, so the smooth step after it only shrinks: every row and every column
// keeps the same weight. Capped at 16.
WholeScale WholeScaleFor(const PictureRect& target);

// The window's first size in multiples of 320 x 240: the largest that fits in
// nine tenths of the usable desktop, at least 2.
int DefaultWindowMultiple(int usableW, int usableH);

}  // namespace qv
