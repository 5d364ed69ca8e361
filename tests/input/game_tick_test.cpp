// SPDX-License-Identifier: GPL-2.0-or-later
// The tick: turning, driving, clamping, and its timer programming.

#include <gtest/gtest.h>

#include <initializer_list>

#include "input/game_tick.h"
#include "support/game_rig.h"

namespace qv {
namespace {

struct CarStart {
    std::uint16_t X, Y;
    std::uint8_t Heading, DriveForward;
};

struct CarAfter {
    std::uint16_t X, Y;
    std::uint8_t Heading, DriveForward;
};

struct TickCase {
    const char* Name;
    CarStart Car1;
    std::initializer_list<std::uint8_t> KeysDown;
    CarAfter Expected;
};

void RunOneTick(test::GameRig& rig) {
    rig.G.PreviousTimerHandler = rig.Pc.GetVector(TimerVector);
    rig.Pc.CallAsInterrupt({&TickHandler, &rig.G});
}

TEST(GameTickTest, TurnsBeforeDrivingAndClampsAtTheEdges) {
    const TickCase cases[] = {
        {"clockwise wraps", {100, 100, 23, 0}, {0x4D}, {100, 100, 0, 0}},
        {"anticlockwise wraps", {100, 100, 0, 1}, {0x4B}, {100, 100, 23, 1}},
        {"both turn keys cancel", {100, 100, 0, 0}, {0x4B, 0x4D}, {100, 100, 0, 0}},
        {"turn then drive", {100, 100, 5, 0}, {0x4D, 0x48}, {103, 100, 6, 1}},
        {"both drive keys: backward wins", {100, 100, 3, 1}, {0x48, 0x50}, {97, 103, 3, 0}},
        {"below 0 becomes 0", {1, 100, 18, 0}, {0x48}, {0, 100, 18, 1}},
        {"284 becomes 285", {284, 100, 6, 0}, {0x48}, {285, 100, 6, 1}},
        {"154 stays 154", {100, 154, 12, 0}, {0x48}, {100, 154, 12, 1}},
        {"0 stays 0", {100, 0, 0, 0}, {0x48}, {100, 0, 0, 1}},
        {"no key: nothing moves", {100, 100, 7, 1}, {}, {100, 100, 7, 1}},
        {"player 2's keys leave car 1 alone", {100, 100, 7, 0}, {0x23, 0x1F}, {100, 100, 7, 0}},
    };
    for (const TickCase& c : cases) {
        test::GameRig rig;
        PlayerCar& car = rig.G.State.Players[0];
        car.X = c.Car1.X;
        car.Y = c.Car1.Y;
        car.Heading = c.Car1.Heading;
        car.DriveForward = c.Car1.DriveForward;
        for (const std::uint8_t key : c.KeysDown) rig.G.Keys[key] = 1;
        RunOneTick(rig);
        EXPECT_EQ(car.X, c.Expected.X) << c.Name;
        EXPECT_EQ(car.Y, c.Expected.Y) << c.Name;
        EXPECT_EQ(car.Heading, c.Expected.Heading) << c.Name;
        EXPECT_EQ(car.DriveForward, c.Expected.DriveForward) << c.Name;
    }
}

TEST(GameTickTest, EachCarStepsFromAClearedStep) {
    test::GameRig rig;
    auto& [car1, car2] = rig.G.State.Players;
    car1.X = 100;
    car1.Y = 100;
    car1.Heading = 3;
    car2.X = 200;
    car2.Y = 100;
    car2.Heading = 0;
    rig.G.Keys[0x48] = 1;  // car 1 forward at heading 3: (3, -3)
    rig.G.Keys[0x23] = 1;  // car 2 forward at heading 0: (0, -3), dx untouched
    RunOneTick(rig);
    EXPECT_EQ(car1.X, 103);
    EXPECT_EQ(car1.Y, 97);
    EXPECT_EQ(car2.X, 200);
    EXPECT_EQ(car2.Y, 97);
    rig.G.Keys.fill(0);
    RunOneTick(rig);
    EXPECT_EQ(rig.G.State.PendingStep, Step{});
}

TEST(GameTickTest, AcknowledgesAndNeverCallsThePreviousHandler) {
    test::GameRig rig;
    rig.Host.RecordPorts = true;
    const std::size_t before = rig.Host.PortLog().size();
    RunOneTick(rig);
    const auto& log = rig.Host.PortLog();
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back().Port, 0x20);
    EXPECT_EQ(log.back().Value, 0x20);
}

TEST(GameTickTest, TimerProgrammingBytes) {
    test::GameRig rig;
    rig.Host.RecordPorts = true;
    SetTickRate(rig.Pc, TickRate);
    RestoreTickRate(rig.G);
    std::vector<std::uint8_t> bytes;
    for (const PortWrite& w : rig.Host.PortLog()) bytes.push_back(w.Value);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x36, 0x2A, 0x85, 0x36, 0x00, 0x00}));
    EXPECT_EQ(rig.Pc.TimerDivisor(), 0);
    EXPECT_FALSE(rig.Pc.InterruptsHeld());
}

}  // namespace
}  // namespace qv
