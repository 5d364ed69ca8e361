// SPDX-License-Identifier: GPL-2.0-or-later
// The waiting page in the desktop's fonts: at every window size each line
// lies inside the page, below the one before it, and is drawn where it was
// laid out; a line too long for the page goes on in pieces, none lost, a
// link's code whole.

#include "hosts/window/waiting_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {
namespace {

using Style = ShownLine::Style;

const std::vector<ShownLine> Lines{
    {Style::Heading, "Waiting for the other player"},
    {Style::Text, "The match's code is abcd-efgh, on UDP port 28620."},
    {Style::Command, "quindravolex --join 192.168.100.200:28620 --code abcd-efgh"},
    {Style::Command, "quindravolex --join 10.8.0.2:28620 --code abcd-efgh"},
    {Style::Command, "https://" + std::string(150, 'x') + ".example/#join=abcd-efgh"},
    {Style::Text, ""},
    {Style::Text, "Esc or closing the window gives up."},
};

bool Lit(const SDL_Surface& surface, int x, int y) {
    const auto* row = static_cast<const std::uint8_t*>(surface.pixels) + static_cast<std::ptrdiff_t>(y) * surface.pitch;
    return (reinterpret_cast<const std::uint32_t*>(row)[x] & 0x00ffffffu) != 0;
}

class WaitingPageTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        Page = WaitingPage::Open(Lines, error);
        ASSERT_TRUE(Page) << error;
    }
    std::unique_ptr<WaitingPage> Page;
};

TEST_F(WaitingPageTest, EveryLineFitsThePageInOrderAtEverySize) {
    struct Size {
        int W;
        int H;
    };
    int lastHeading = 0;
    for (const Size size : {Size{320, 240}, Size{500, 700}, Size{960, 720}, Size{1920, 1080}, Size{3840, 2160}}) {
        SCOPED_TRACE(std::to_string(size.W) + "x" + std::to_string(size.H));
        const std::vector<WaitingPage::Placed> placed = Page->Layout(size.W, size.H);
        std::vector<std::string> joined(Lines.size());
        std::vector<int> pieces(Lines.size());
        std::size_t line = 0;
        int bottom = 0;
        for (const WaitingPage::Placed& piece : placed) {
            SCOPED_TRACE(piece.Text);
            EXPECT_GE(piece.Line, line);
            line = piece.Line;
            EXPECT_GE(piece.Box.x, 0);
            EXPECT_LE(piece.Box.x + piece.Box.w, size.W);
            EXPECT_GE(piece.Box.y, bottom);
            EXPECT_GT(piece.Size, 0);
            bottom = piece.Box.y + piece.Box.h;
            // Pieces cut at a space lose that space.
            if (!joined[line].empty() && Lines[line].Text[joined[line].size()] == ' ') joined[line] += ' ';
            joined[line] += piece.Text;
            ++pieces[line];
        }
        EXPECT_LE(bottom, size.H);
        for (std::size_t i = 0; i < Lines.size(); ++i) EXPECT_EQ(joined[i], Lines[i].Text);
        // The commands keep to one line each; the overlong link does not.
        EXPECT_EQ(pieces[2], 1);
        EXPECT_EQ(pieces[3], 1);
        EXPECT_GT(pieces[4], 1);
        // ... but its match's code stays whole.
        EXPECT_TRUE(std::any_of(placed.begin(), placed.end(), [](const WaitingPage::Placed& piece) {
            return piece.Line == 4 && piece.Text.find("#join=abcd-efgh") != std::string::npos;
        }));
        // A larger window, larger letters.
        EXPECT_GE(placed[0].Size, lastHeading);
        lastHeading = placed[0].Size;
    }
}

TEST_F(WaitingPageTest, LettersAreDrawnOnlyWhereTheirLinesWereLaidOut) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_XRGB8888);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x80, 0x80, 0x80));
    ASSERT_TRUE(Page->Draw(surface));
    // Inside each piece's box (a command's background reaching a little
    // further): some pixel lit; outside all of them, black.
    std::vector<bool> inLine(static_cast<std::size_t>(surface->h), false);
    for (const WaitingPage::Placed& piece : Page->Layout(surface->w, surface->h)) {
        const SDL_Rect& box = piece.Box;
        const int reach = Lines[piece.Line].Kind == Style::Command ? piece.Size : 0;
        for (int y = std::max(0, box.y - reach); y < std::min(surface->h, box.y + box.h + reach); ++y)
            inLine[static_cast<std::size_t>(y)] = true;
        if (piece.Text.empty()) continue;
        bool lit = false;
        for (int y = box.y; y < box.y + box.h && !lit; ++y)
            for (int x = box.x; x < box.x + box.w && !lit; ++x) lit = Lit(*surface, x, y);
        EXPECT_TRUE(lit) << piece.Text;
    }
    for (int y = 0; y < surface->h; ++y) {
        if (inLine[static_cast<std::size_t>(y)]) continue;
        for (int x = 0; x < surface->w; ++x) ASSERT_FALSE(Lit(*surface, x, y)) << x << "," << y;
    }
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace qv
