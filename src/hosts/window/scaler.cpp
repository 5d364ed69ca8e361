#include "hosts/window/scaler.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

// Blends two 0xAARRGGBB pixels, `weight` 256ths of the way from a to b.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

}  // namespace

// Bilinear sampling of the enlarged image (sourceSize * factor pixels) at the
// centre of each output pixel, told in source pixels.
std::vector<PictureScaler::Tap> PictureScaler::Taps(int outSize, int sourceSize, int factor) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(outSize, 0)));
    const int enlarged = sourceSize * factor;
    for (int o = 0; o < outSize; ++o) {
        const double u = (o + 0.5) * enlarged / outSize - 0.5;
        const double base = std::floor(u);
        const int e0 = std::clamp(static_cast<int>(base), 0, enlarged - 1);
        const int e1 = std::clamp(static_cast<int>(base) + 1, 0, enlarged - 1);
        const auto weight = static_cast<std::uint16_t>(std::lround((u - base) * 256));
        const auto first = static_cast<std::uint16_t>(e0 / factor);
        const auto second = static_cast<std::uint16_t>(e1 / factor);
        taps[static_cast<std::size_t>(o)] = first == second || weight == 0 ? Tap{first, first, 0}
                                            : weight >= 256               ? Tap{second, second, 0}
                                                                          : Tap{first, second, weight};
    }
    return taps;
}

void PictureScaler::Resize(int w, int h) {
    if (w == W && h == H) return;
    W = std::max(w, 0);
    H = std::max(h, 0);
    Picture = LetterboxRect(W, H);
    const WholeScale scale = WholeScaleFor(Picture);
    Columns = Taps(Picture.W, static_cast<int>(ScreenWidth), scale.X);
    Rows = Taps(Picture.H, static_cast<int>(ScreenHeight), scale.Y);
    Wide.assign(ScreenHeight * static_cast<std::size_t>(Picture.W), 0);
}

void PictureScaler::Scale(const FrameColours& frame, std::span<std::uint32_t> out, int pitch) {
    const auto pw = static_cast<std::size_t>(Picture.W);
    for (std::size_t y = 0; y < ScreenHeight; ++y) {
        const std::uint32_t* source = frame.data() + y * ScreenWidth;
        std::uint32_t* wide = Wide.data() + y * pw;
        for (std::size_t x = 0; x < pw; ++x) {
            const Tap& tap = Columns[x];
            wide[x] = tap.Weight == 0 ? source[tap.First] : Blend(source[tap.First], source[tap.Second], tap.Weight);
        }
    }
    const auto stride = static_cast<std::size_t>(pitch);
    for (int y = 0; y < H; ++y) {
        std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * stride;
        const int py = y - Picture.Y;
        if (py < 0 || py >= Picture.H) {
            std::fill_n(row, W, 0xFF000000u);
            continue;
        }
        std::fill_n(row, Picture.X, 0xFF000000u);
        std::fill(row + Picture.X + Picture.W, row + W, 0xFF000000u);
        const Tap& tap = Rows[static_cast<std::size_t>(py)];
        const std::uint32_t* a = Wide.data() + tap.First * pw;
        std::uint32_t* target = row + Picture.X;
        if (tap.Weight == 0) {
            std::copy_n(a, pw, target);
        } else {
            const std::uint32_t* b = Wide.data() + tap.Second * pw;
            for (std::size_t x = 0; x < pw; ++x) target[x] = Blend(a[x], b[x], tap.Weight);
        }
    }
}

}  // namespace qv
