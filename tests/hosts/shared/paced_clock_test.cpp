// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/shared/paced_clock.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr MachineTime Start = Seconds(5);  // wall time of machine time 0
constexpr MachineTime Tick = 28'571'428;   // about 35 Hz

TEST(PacedClockTest, MachineTimeMovesOnlyToWhereAWaitEnds) {
    PacedClock clock(Start);
    EXPECT_EQ(clock.Now(), 0);
    EXPECT_EQ(clock.WallAt(Tick), Start + Tick);
    EXPECT_EQ(clock.Arrive(Tick, Start + Tick + 20'000), 20'000);
    EXPECT_EQ(clock.Now(), Tick);
    // A wait for a time already passed leaves machine time where it is.
    clock.Arrive(Tick / 2, Start + Tick + 30'000);
    EXPECT_EQ(clock.Now(), Tick);
}

TEST(PacedClockTest, SmallLatenessKeepsTheScheduleAndLargeLatenessIsSkipped) {
    struct Case {
        const char* Name;
        MachineTime Late;
        MachineTime NextTickWall;  // where the next tick then falls on the wall
    };
    const Case cases[] = {
        {"on time", 0, Start + 2 * Tick},
        {"a refresh late", Milliseconds(14), Start + 2 * Tick},
        {"just within the threshold", PacedClock::SlipThreshold, Start + 2 * Tick},
        {"stopped for 3 s", Seconds(3), Start + 2 * Tick + Seconds(3)},
    };
    for (const Case& c : cases) {
        PacedClock clock(Start);
        clock.Arrive(Tick, Start + Tick + c.Late);
        EXPECT_EQ(clock.Now(), Tick) << c.Name;
        EXPECT_EQ(clock.WallAt(2 * Tick), c.NextTickWall) << c.Name;
        // So on waking from a stop the next tick is a whole tick away: one
        // tick was due, not the hundred the stop held back.
        if (c.Late > PacedClock::SlipThreshold) {
            EXPECT_EQ(clock.WallAt(2 * Tick) - (Start + Tick + c.Late), Tick) << c.Name;
            EXPECT_EQ(clock.Slipped(), c.Late) << c.Name;
        }
    }
}

TEST(PacedClockTest, AHoldSkipsAllTheTimeMachineTimeStoodStill) {
    PacedClock clock(Start);
    clock.Arrive(Tick, Start + Tick);
    // Held for 5 ms, well within the slip threshold: skipped all the same.
    EXPECT_EQ(clock.Hold(Start + Tick + Milliseconds(5)), Milliseconds(5));
    EXPECT_EQ(clock.Now(), Tick);
    EXPECT_EQ(clock.WallAt(2 * Tick), Start + 2 * Tick + Milliseconds(5));
    // Released before the present's moment came: nothing to skip.
    EXPECT_EQ(clock.Hold(Start), 0);
    EXPECT_EQ(clock.Slipped(), Milliseconds(5));
}

TEST(PacedClockTest, LiveEventsAreStampedAfterThePresentInOrderAndNoFurtherThanASlip) {
    PacedClock clock(Start);
    clock.Arrive(Tick, Start + Tick);
    // Seen while the program computes: the wall is a little ahead of machine time.
    EXPECT_EQ(clock.Stamp(Start + Tick + 300'000), Tick + 300'000);
    // Seen at the very moment machine time stands at: still after it.
    PacedClock fresh(Start);
    EXPECT_EQ(fresh.Stamp(Start), 1);
    // Seen at a wall time that reads earlier than the last stamp (the offset
    // moved by a slip meanwhile): not before the event before it.
    const MachineTime first = clock.Stamp(Start + Tick + Milliseconds(40));
    clock.Arrive(2 * Tick, Start + 2 * Tick + Seconds(1));
    EXPECT_GE(clock.Stamp(Start + 2 * Tick + Seconds(1)), first);
    // Seen after a stop the host has not yet slipped: no further ahead than a
    // slip, so it is not handed over a stop's length late.
    const MachineTime now = clock.Now();
    EXPECT_EQ(clock.Stamp(clock.WallAt(now) + Seconds(3)), now + PacedClock::SlipThreshold);
}

TEST(PacedClockTest, APressTheClockLostTimeInKeepsItsLength) {
    constexpr PcKey left{0x4B, true};
    constexpr MachineTime tick = PacedClock::ShortestKeptHold;
    struct Case {
        const char* Name;
        MachineTime Down;       // wall moments after Start: the key went down,
        MachineTime LateBy;     // the wait for the first tick ended this late,
        MachineTime Up;         // the key went up,
        MachineTime SeenAfter;  // and both were seen this long after the first tick's wait
        MachineTime Held;       // how long the machine holds it
    };
    const Case cases[] = {
        {"no stall: as it came", Tick + Milliseconds(2), 0, Tick + Milliseconds(12), Milliseconds(13),
         Milliseconds(10)},
        {"held across a stall", Milliseconds(10), Milliseconds(200), Tick + Milliseconds(290), Milliseconds(291),
         Tick + Milliseconds(280)},
        {"a tap within a stall: a tick", Milliseconds(100), Milliseconds(200), Milliseconds(105), Milliseconds(201),
         tick},
        {"held for long across a stall: the most kept", Milliseconds(10), Seconds(5), Seconds(5), Seconds(5),
         PacedClock::MaxKeptHold},
    };
    for (const Case& c : cases) {
        PacedClock clock(Start);
        // The down is seen in time, unless it came after the wait began.
        const bool downFirst = c.Down < Tick;
        MachineTime down = 0;
        if (downFirst) down = clock.StampKey(left, true, Start + c.Down);
        clock.Arrive(Tick, Start + Tick + c.LateBy);
        const MachineTime seen = Start + Tick + c.SeenAfter;
        if (!downFirst) down = clock.StampKey(left, true, std::min(Start + c.Down, seen));
        const MachineTime up = clock.StampKey(left, false, std::min(Start + c.Up, seen));
        EXPECT_EQ(up - down, c.Held) << c.Name;
        // What comes after waits for the press to end: the order stays.
        EXPECT_GE(clock.StampKey(PcKey{0x48, true}, true, seen), up) << c.Name;
    }
}

TEST(PacedClockTest, ATapWhileMachineTimeIsHeldIsSeenOnce) {
    constexpr PcKey esc{0x01};
    PacedClock clock(Start);
    clock.Arrive(Tick, Start + Tick);
    // Held for the other side of a match: machine time stands at Tick while
    // the wall moves on, and an 80 ms tap comes a second into it.
    const MachineTime down = clock.StampKey(esc, true, Start + Tick + Seconds(1));
    const MachineTime up = clock.StampKey(esc, false, Start + Tick + Seconds(1) + Milliseconds(80));
    EXPECT_EQ(up - down, Milliseconds(80));
    EXPECT_GT(down, clock.Now());
}

}  // namespace
}  // namespace qv
