// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/shared/local_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "hosts/scripted/scripted_host.h"
#include "hosts/shared/pc_keys.h"
#include "platform/dos_services.h"

namespace qv {
namespace {

constexpr MachineTime Start = Seconds(3);  // the wall's time at machine time 0

// A host whose sleeps take no time: each moves the wall to where it ends,
// or first runs what a test wants to happen while the host sleeps.
struct FakeHost final : ClockWaiter {
    explicit FakeHost(MachineTime& wall) : Wall(wall) {}
    std::optional<int> StopAsked() override { return Stop; }
    void WaitBegins(MachineTime wallEnd) override { Begun.push_back(wallEnd); }
    void SleepToward(MachineTime wallEnd, std::optional<MachineTime>) override {
        if (Meanwhile) return std::exchange(Meanwhile, nullptr)();
        Wall = wallEnd;
    }
    std::uint32_t WhileHeld() override { return 0; }

    MachineTime& Wall;
    std::optional<int> Stop;
    std::function<void()> Meanwhile;
    std::vector<MachineTime> Begun;
};

struct LocalRig {
    MachineTime Wall = Start;
    LocalClock Clock{[this] { return Wall; }};
    FakeHost Waiter{Wall};
    ScriptedHost Host;
    Machine Pc{Host};
    std::vector<ScriptEvent> Recorded;
    LocalRig() {
        Clock.OnRecorded = [this](const ScriptEvent& event) { Recorded.push_back(event); };
    }
};

TEST(LocalClockTest, AWaitEndsAtItsDeadlineOnTheWall) {
    LocalRig rig;
    WaitOnClock(rig.Clock, rig.Waiter, rig.Pc, Milliseconds(20));
    EXPECT_EQ(rig.Clock.Now(), Milliseconds(20));
    EXPECT_EQ(rig.Wall, Start + Milliseconds(20));
    EXPECT_EQ(rig.Waiter.Begun, std::vector<MachineTime>{Start + Milliseconds(20)});
}

TEST(LocalClockTest, AKeySeenDuringAWaitEndsItAtTheKeysStamp) {
    LocalRig rig;
    rig.Waiter.Meanwhile = [&] {
        rig.Wall = Start + Milliseconds(7);
        EXPECT_TRUE(rig.Clock.Press({0, ScriptEvent::Kind::KeyDown, Keys::Up, 0}, rig.Wall));
    };
    WaitOnClock(rig.Clock, rig.Waiter, rig.Pc, Milliseconds(20));
    EXPECT_EQ(rig.Clock.Now(), Milliseconds(7));
    ASSERT_EQ(rig.Recorded.size(), 1u);
    EXPECT_EQ(rig.Recorded[0].When, Milliseconds(7));
    EXPECT_FALSE(rig.Clock.Pending());
}

TEST(LocalClockTest, AStopEndsTheWaitWhereItIs) {
    LocalRig rig;
    rig.Waiter.Stop = 143;
    WaitOnClock(rig.Clock, rig.Waiter, rig.Pc, Milliseconds(20));
    EXPECT_EQ(rig.Clock.Now(), 0);
    try {
        rig.Pc.PeekByte(0x40, 0x17);
        ADD_FAILURE() << "the program went on after the stop";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.ExitCode, 143);
    }
}

TEST(LocalClockTest, AWatchedScriptTakesTheKeyboardsPlaceButNotTheClose) {
    LocalRig rig;
    rig.Clock.Watch({{Milliseconds(5), ScriptEvent::Kind::KeyDown, Keys::Left, 0}});
    EXPECT_FALSE(rig.Clock.Press({0, ScriptEvent::Kind::KeyDown, Keys::Up, 0}, rig.Wall));
    EXPECT_TRUE(rig.Clock.Press({0, ScriptEvent::Kind::Close, {}, 0}, rig.Wall));
    ASSERT_EQ(rig.Recorded.size(), 1u);
    EXPECT_EQ(rig.Recorded[0].Type, ScriptEvent::Kind::Close);
    WaitOnClock(rig.Clock, rig.Waiter, rig.Pc, Milliseconds(20));
    EXPECT_EQ(rig.Clock.Now(), 1);     // the close, stamped just after the present
    EXPECT_TRUE(rig.Clock.Pending());  // the script's key, later
}

}  // namespace
}  // namespace qv
