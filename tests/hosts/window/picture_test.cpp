// The window picture's arithmetic: colours, letterbox, whole enlargement and
// the first window size.

#include "hosts/window/picture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WindowPicture, DacValuesSpreadEvenlyFromBlackToFullIntensity) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0, 0}, {1, 4}, {15, 60}, {16, 65}, {31, 125}, {32, 130}, {48, 195}, {62, 251}, {63, 255}};
    for (const auto& [v, expected] : cases) EXPECT_EQ(ExpandDacValue(v), expected) << int{v};
    for (int v = 1; v < 64; ++v) {
        const int step = ExpandDacValue(static_cast<std::uint8_t>(v)) - ExpandDacValue(static_cast<std::uint8_t>(v - 1));
        EXPECT_TRUE(step == 4 || step == 5) << v;
    }
}

TEST(WindowPicture, FrameShowsEachIndexThroughTheDacAndTextModeAsBlack) {
    VideoMemory screen{};
    DacColours dac{};
    screen[0] = 1;
    screen[319] = 255;
    screen[63999] = 7;
    dac[3] = 63;  // entry 1: pure red
    dac[255 * 3 + 1] = 32;
    dac[255 * 3 + 2] = 1;
    dac[7 * 3] = dac[7 * 3 + 1] = dac[7 * 3 + 2] = 63;
    FrameColours frame{};
    const PixelLayout argb{};
    ConvertFrame(screen, dac, GraphicsMode, argb, frame);
    EXPECT_EQ(frame[0], 0xFFFF0000u);
    EXPECT_EQ(frame[1], 0xFF000000u);
    EXPECT_EQ(frame[319], 0xFF008204u);
    EXPECT_EQ(frame[63999], 0xFFFFFFFFu);
    ConvertFrame(screen, dac, TextMode, argb, frame);
    for (const std::uint32_t pixel : frame) ASSERT_EQ(pixel, 0xFF000000u);
}

// The window's own format, whatever order its channels are in: the X
// server's usual 0x00RRGGBB, or red in the lowest byte with alpha on top.
TEST(WindowPicture, FrameIsMadeInTheWindowsPixelFormat) {
    VideoMemory screen{};
    DacColours dac{};
    screen[0] = 1;
    dac[3] = 63;
    dac[4] = 32;
    dac[5] = 1;
    const std::pair<PixelLayout, std::uint32_t> cases[] = {
        {{16, 8, 0, 0}, 0x00FF8204u},
        {{0, 8, 16, 0xFF000000u}, 0xFF0482FFu},
        {{24, 16, 8, 0x000000FFu}, 0xFF8204FFu},
    };
    FrameColours frame{};
    for (const auto& [layout, red] : cases) {
        ConvertFrame(screen, dac, GraphicsMode, layout, frame);
        EXPECT_EQ(frame[0], red) << std::hex << red;
        EXPECT_EQ(frame[1], layout.Black());
        ConvertFrame(screen, dac, TextMode, layout, frame);
        EXPECT_EQ(frame[0], layout.Black());
    }
}

TEST(WindowPicture, PictureIsTheLargestCentredFourByThreeRectangle) {
    const std::pair<std::pair<int, int>, PictureRect> cases[] = {
        {{960, 720}, {0, 0, 960, 720}},      {{1920, 1080}, {240, 0, 1440, 1080}},
        {{1000, 1000}, {0, 125, 1000, 750}}, {{321, 240}, {0, 0, 320, 240}},
        {{641, 481}, {0, 0, 641, 480}},      {{0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& [size, expected] : cases) EXPECT_EQ(LetterboxRect(size.first, size.second), expected) << size.first << "x" << size.second;
}

// The smooth step after the whole enlargement only shrinks, and by less than
// half, so every source row and column ends up with the same weight.
TEST(WindowPicture, WholeEnlargementIsTheSmallestThatCoversThePicture) {
    for (int h = 1; h <= 3200; ++h) {
        const PictureRect picture{0, 0, h * 4 / 3, h};
        const WholeScale scale = WholeScaleFor(picture);
        ASSERT_GE(320 * scale.X, picture.W) << h;
        ASSERT_LT(320 * (scale.X - 1), picture.W) << h;
        ASSERT_GE(200 * scale.Y, picture.H) << h;
        ASSERT_LT(200 * (scale.Y - 1), picture.H) << h;
    }
    EXPECT_EQ(WholeScaleFor({0, 0, 960, 720}), (WholeScale{3, 4}));
    EXPECT_EQ(WholeScaleFor({0, 0, 0, 0}), (WholeScale{1, 1}));
    EXPECT_EQ(WholeScaleFor({0, 0, 20000, 15000}), (WholeScale{16, 16}));
}

TEST(WindowPicture, FirstWindowIsTheLargestMultipleThatFitsComfortably) {
    const std::pair<std::pair<int, int>, int> cases[] = {
        {{1280, 1024}, 3}, {{1920, 1050}, 3}, {{2560, 1400}, 5},
        {{3840, 2120}, 7}, {{3840, 2160}, 8}, {{800, 600}, 2}, {{0, 0}, 2},
    };
    for (const auto& [usable, expected] : cases)
        EXPECT_EQ(DefaultWindowMultiple(usable.first, usable.second), expected) << usable.first << "x" << usable.second;
}

}  // namespace
}  // namespace qv
