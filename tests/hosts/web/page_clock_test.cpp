#include "hosts/web/page_clock.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr MachineTime PageStart = Seconds(1234);  // the page had been open a while

TEST(PageClock, FollowsThePageWhileItRuns) {
    PageClock clock(PageStart);
    EXPECT_EQ(clock.At(PageStart), 0);
    // Many short steps add up to far more than the longest step.
    MachineTime page = PageStart;
    for (int i = 0; i < 100; ++i) {
        page += Milliseconds(14);
        EXPECT_EQ(clock.At(page), page - PageStart);
    }
    // A step as long as the longest allowed still counts.
    page += PageClock::LongestStep;
    EXPECT_EQ(clock.At(page), page - PageStart);
    EXPECT_EQ(clock.SkippedTime(), 0);
}

TEST(PageClock, SkipsTheTimeAHiddenTabLost) {
    PageClock clock(PageStart);
    EXPECT_EQ(clock.At(PageStart + Milliseconds(100)), Milliseconds(100));
    // The tab was hidden for a minute: the machine carries on where it was.
    EXPECT_EQ(clock.At(PageStart + Milliseconds(100) + Seconds(60)), Milliseconds(100));
    EXPECT_EQ(clock.At(PageStart + Milliseconds(110) + Seconds(60)), Milliseconds(110));
    // A throttled tab wakes once a second: each wake-up is skipped.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(clock.At(PageStart + Milliseconds(110) + Seconds(60 + i)), Milliseconds(110));
    EXPECT_EQ(clock.SkippedTime(), Seconds(65));
}

TEST(PageClock, NeverRunsBackwards) {
    PageClock clock(PageStart);
    EXPECT_EQ(clock.At(PageStart + Milliseconds(50)), Milliseconds(50));
    EXPECT_EQ(clock.At(PageStart + Milliseconds(40)), Milliseconds(50));
    EXPECT_EQ(clock.At(PageStart + Milliseconds(45)), Milliseconds(55));
}

}  // namespace
}  // namespace qv
