#pragma once
// The window's picture, made on the CPU: 320 x 200 enlarged by whole numbers
// with sharp pixels, then smoothly (bilinear) to the picture rectangle, in
// one step. An output pixel blends at most two source pixels on each axis,
// with weights that depend only on its column and its row, so the tables are
// worked out once per window size and every source row gets the same height.
// The same pixels on every machine, whatever its graphics driver.

#include <cstdint>
#include <span>
#include <vector>

#include "hosts/window/picture.h"

namespace qv {

class PictureScaler {
public:
    // Output `w` x `h` pixels (the window), the picture centred in it at 4:3.
    void Resize(int w, int h);
    // Writes the whole output, black bars included, as 0xAARRGGBB rows of
    // `pitch` pixels.
    void Scale(const FrameColours& frame, std::span<std::uint32_t> out, int pitch);
    int Width() const { return W; }
    int Height() const { return H; }

private:
    struct Tap {
        std::uint16_t First;   // source pixel
        std::uint16_t Second;  // its neighbour, or itself
        std::uint16_t Weight;  // of the neighbour, in 1/256
    };
    static std::vector<Tap> Taps(int outSize, int sourceSize, int factor);

    int W = 0;
    int H = 0;
    PictureRect Picture{};
    std::vector<Tap> Columns;
    std::vector<Tap> Rows;
    std::vector<std::uint32_t> Wide;  // the source rows, each already at the picture's width
};

}  // namespace qv
