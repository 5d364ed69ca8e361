#include "hosts/window/picture.h"

#include <algorithm>

namespace qv {

void ConvertFrame(const VideoMemory& screen, const DacColours& dac, std::uint8_t mode, const PixelLayout& layout,
                  FrameColours& out) {
    if (mode != GraphicsMode) {
        out.fill(layout.Black());
        return;
    }
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = layout.Pixel(ExpandDacValue(dac[i * 3]), ExpandDacValue(dac[i * 3 + 1]), ExpandDacValue(dac[i * 3 + 2]));
    }
    std::transform(screen.begin(), screen.end(), out.begin(), [&](std::uint8_t index) { return colours[index]; });
}

PictureRect LetterboxRect(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    // The wider side of 4:3 gives way: compare w * 3 with h * 4.
    const bool wide = std::int64_t{w} * 3 > std::int64_t{h} * 4;
    const int pw = wide ? static_cast<int>(std::int64_t{h} * 4 / 3) : w;
    const int ph = wide ? h : static_cast<int>(std::int64_t{w} * 3 / 4);
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

WholeScale WholeScaleFor(const PictureRect& target) {
    const auto cover = [](int size, int source) { return std::clamp((size + source - 1) / source, 1, 16); };
    return {cover(target.W, static_cast<int>(ScreenWidth)), cover(target.H, static_cast<int>(ScreenHeight))};
}

int DefaultWindowMultiple(int usableW, int usableH) {
    int multiple = 2;
    while (320 * (multiple + 1) * 10 <= usableW * 9 && 240 * (multiple + 1) * 10 <= usableH * 9) ++multiple;
    return multiple;
}

}  // namespace qv
