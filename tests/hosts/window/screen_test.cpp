// SPDX-License-Identifier: GPL-2.0-or-later
// The window's screen under SDL's dummy video driver: a changed frame reaches
// the window within a bounded number of frames, however little room the
// presents are given; the waiting page shows, and is drawn again after a
// resize, until the first frame replaces it.

#include "hosts/window/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv {
namespace {

class ScreenTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        std::string error;
        Screen = WindowScreen::Open(error);
        ASSERT_TRUE(Screen) << error;
    }
    void TearDown() override {
        Screen.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::unique_ptr<WindowScreen> Screen;
};

TEST_F(ScreenTest, AChangeWaitsNoMoreThanItsFramesWhateverTheRoom) {
    VideoMemory frame{};
    DacColours dac{};
    dac.fill(0x3F);
    for (const std::uint8_t value : {1, 2, 3}) {
        SCOPED_TRACE(int{value});
        frame.fill(value);
        Screen->Upload(frame, dac, GraphicsMode);
        // No room at all: the presents draw nothing until the change is due.
        for (int shown = 0; shown < WindowScreen::MaxFramesWaiting; ++shown) {
            EXPECT_FALSE(Screen->Overdue());
            Screen->Present(1);
            EXPECT_TRUE(Screen->HasWork());
            Screen->FrameShown();
        }
        EXPECT_TRUE(Screen->Overdue());
        Screen->Present(1);
        EXPECT_FALSE(Screen->HasWork());
        EXPECT_FALSE(Screen->Overdue());
    }
}

TEST_F(ScreenTest, ThePageShowsUntilTheFirstFrame) {
    std::string error;
    auto page = WaitingPage::Open({{ShownLine::Style::Heading, "Waiting for the other player"}}, error);
    ASSERT_TRUE(page) << error;
    EXPECT_FALSE(Screen->HasWork());
    Screen->ShowPage(std::move(page));
    EXPECT_TRUE(Screen->HasWork());
    Screen->Present(1);  // drawn whole, whatever the room
    EXPECT_FALSE(Screen->HasWork());
    Screen->RedrawAll();
    EXPECT_TRUE(Screen->HasWork());
    Screen->Present(1);
    EXPECT_FALSE(Screen->HasWork());

    VideoMemory frame{};
    DacColours dac{};
    Screen->Upload(frame, dac, GraphicsMode);
    // The picture waits, and the page is gone for good.
    EXPECT_TRUE(Screen->HasWork());
    Screen->Present(Seconds(1));
    EXPECT_FALSE(Screen->HasWork());
    Screen->ShowPage(WaitingPage::Open({{ShownLine::Style::Text, "too late"}}, error));
    EXPECT_FALSE(Screen->HasWork());
}

}  // namespace
}  // namespace qv
