// The CPU-made window picture: even rows and columns, sharp where the
// enlargement is whole, black bars around the 4:3 picture.

#include "hosts/window/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qv {
namespace {

struct Output {
    int W;
    int H;
};

class ScalerTest : public testing::TestWithParam<Output> {};

// Lights one source row (or column) at a time and adds up how much of it the
// output shows: every one must weigh the same, or some row is drawn taller.
TEST_P(ScalerTest, EverySourceRowAndColumnWeighsTheSame) {
    const auto [w, h] = GetParam();
    PictureScaler scaler;
    scaler.Resize(w, h);
    const PictureRect picture = LetterboxRect(w, h);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    FrameColours frame{};
    const auto weigh = [&](bool rows, int index) {
        frame.fill(0xFF000000u);
        for (std::size_t i = 0; i < (rows ? ScreenWidth : ScreenHeight); ++i)
            frame[rows ? index * ScreenWidth + i : i * ScreenWidth + index] = 0xFFFFFFFFu;
        scaler.Scale(frame, out, w);
        // Along the middle column (for rows) or row (for columns).
        long total = 0;
        const int length = rows ? h : w;
        for (int i = 0; i < length; ++i) {
            const std::size_t at = rows ? static_cast<std::size_t>(i) * w + w / 2 : static_cast<std::size_t>(h / 2) * w + i;
            total += out[at] & 0xFF;
        }
        return static_cast<double>(total) / 255;
    };
    for (const bool rows : {true, false}) {
        const int count = rows ? 200 : 320;
        double lightest = 1e9;
        double heaviest = 0;
        // The outermost rows and columns lose half a pixel's blend to the edge.
        for (int i = 1; i < count - 1; ++i) {
            const double weight = weigh(rows, i);
            lightest = std::min(lightest, weight);
            heaviest = std::max(heaviest, weight);
        }
        const double mean = static_cast<double>(rows ? picture.H : picture.W) / count;
        // Sharp pixels stretched straight to the window would differ by a whole
        // output row; bilinear sampling of the whole enlargement leaves at most
        // a quarter of one.
        EXPECT_LT(heaviest - lightest, 0.3) << (rows ? "rows " : "columns ") << lightest << " to " << heaviest;
        EXPECT_NEAR((heaviest + lightest) / 2, mean, 0.1) << (rows ? "rows" : "columns");
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ScalerTest,
                         testing::Values(Output{960, 720}, Output{1920, 1080}, Output{641, 481}, Output{700, 700}),
                         [](const testing::TestParamInfo<Output>& info) {
                             return std::to_string(info.param.W) + "x" + std::to_string(info.param.H);
                         });

TEST(WindowScaler, WholeEnlargementsAreSharpAndBarsBlack) {
    PictureScaler scaler;
    scaler.Resize(1000, 600);  // picture 800 x 600 at x 100: 2.5 x 3 per source pixel
    FrameColours frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = (i / ScreenWidth + i % ScreenWidth) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    std::vector<std::uint32_t> out(1000 * 600, 0x12345678u);
    scaler.Scale(frame, out, 1000);
    for (int y = 0; y < 600; ++y) {
        ASSERT_EQ(out[y * 1000 + 99], 0xFF000000u);
        ASSERT_EQ(out[y * 1000 + 900], 0xFF000000u);
        // Three whole rows per source row: the vertical step blends nothing.
        for (int x = 100; x < 900; ++x) {
            const std::uint32_t above = out[(y / 3 * 3) * 1000 + x];
            ASSERT_EQ(out[y * 1000 + x], above) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace qv
