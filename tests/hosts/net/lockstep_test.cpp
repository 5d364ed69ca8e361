// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/lockstep.h"

#include <gtest/gtest.h>

#include <vector>

#include "hosts/key_script/key_names.h"

namespace qv::net {
namespace {

constexpr std::uint8_t DelayTicks = 3;
constexpr MachineTime D = DelayTime(DelayTicks);

std::vector<TimedKey> DeliverAll(Lockstep& side, MachineTime clock) {
    std::vector<TimedKey> keys;
    side.Deliver(clock, [&](const TimedKey& key) { keys.push_back(key); });
    return keys;
}

bool SameKeys(const std::vector<TimedKey>& a, const std::vector<TimedKey>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].Event == b[i].Event) || a[i].Who != b[i].Who) return false;
    return true;
}

TEST(Lockstep, BothSidesDeliverTheSameEventsAtTheSameTimes) {
    Lockstep one(Player::One, DelayTicks);
    Lockstep two(Player::Two, DelayTicks);
    // Same moment on both: player 1's key first, each player's in order.
    EXPECT_TRUE(one.Press(Milliseconds(10), true, Keys::Up));
    EXPECT_TRUE(two.Press(Milliseconds(10), true, Keys::H));
    EXPECT_TRUE(two.Press(Milliseconds(10), false, Keys::H));
    EXPECT_TRUE(one.Press(Milliseconds(20), false, Keys::Up));

    const MachineTime now = Milliseconds(30);
    ASSERT_FALSE(one.Take(two.Outgoing(now)));
    ASSERT_FALSE(two.Take(one.Outgoing(now)));
    EXPECT_EQ(one.Bound(), now + D - 1);

    const auto atOne = DeliverAll(one, now + D - 1);
    const auto atTwo = DeliverAll(two, now + D - 1);
    EXPECT_TRUE(SameKeys(atOne, atTwo));
    ASSERT_EQ(atOne.size(), 4u);
    EXPECT_EQ(atOne[0].Event, (NetKey{Milliseconds(10) + D, true, Keys::Up}));
    EXPECT_EQ(atOne[1].Event, (NetKey{Milliseconds(10) + D, true, Keys::H}));
    EXPECT_EQ(atOne[2].Event, (NetKey{Milliseconds(10) + D, false, Keys::H}));
    EXPECT_EQ(atOne[3].Event, (NetKey{Milliseconds(20) + D, false, Keys::Up}));
}

TEST(Lockstep, TheClockWaitsForThePeersHorizon) {
    Lockstep one(Player::One, DelayTicks);
    // Before the peer says anything, only its promise from the start holds.
    EXPECT_EQ(one.Bound(), D - 1);
    Lockstep two(Player::Two, DelayTicks);
    ASSERT_FALSE(one.Take(two.Outgoing(Milliseconds(5))));
    EXPECT_EQ(one.Bound(), Milliseconds(5) + D - 1);
    // The last word promises for ever.
    two.Finish();
    ASSERT_FALSE(one.Take(two.Outgoing(Milliseconds(6))));
    EXPECT_TRUE(one.PeerFinished());
}

TEST(Lockstep, ALostMessageIsCoveredByTheNext) {
    Lockstep one(Player::One, DelayTicks);
    Lockstep two(Player::Two, DelayTicks);
    two.Press(Milliseconds(1), true, Keys::A);
    ASSERT_TRUE(two.AdvanceDue(Milliseconds(2)));
    static_cast<void>(two.Outgoing(Milliseconds(2)));  // lost
    two.Press(Milliseconds(3), false, Keys::A);
    ASSERT_FALSE(one.Take(two.Outgoing(Milliseconds(4))));
    EXPECT_EQ(DeliverAll(one, Milliseconds(4) + D - 1).size(), 2u);
    // Once confirmed, the events are not sent again.
    ASSERT_FALSE(two.Take(one.Outgoing(Milliseconds(4))));
    EXPECT_TRUE(two.Outgoing(Milliseconds(5)).Events.empty());
}

TEST(Lockstep, AStaleMessageAddsNothing) {
    Lockstep one(Player::One, DelayTicks);
    Lockstep two(Player::Two, DelayTicks);
    two.Press(Milliseconds(1), true, Keys::S);
    const Advance first = two.Outgoing(Milliseconds(2));
    ASSERT_FALSE(one.Take(first));
    ASSERT_FALSE(one.Take(first));
    EXPECT_EQ(DeliverAll(one, Milliseconds(2) + D - 1).size(), 1u);
}

TEST(Lockstep, APlayerPressesOnlyTheirOwnAndTheSharedKeys) {
    Lockstep two(Player::Two, DelayTicks);
    for (const PcKey key : {Keys::Up, Keys::Down, Keys::Left, Keys::Right, PcKey{0x10}})
        EXPECT_FALSE(two.Press(0, true, key));
    for (const PcKey key : {Keys::H, Keys::J, Keys::A, Keys::S, Keys::Esc, Keys::Space, Keys::Enter})
        EXPECT_TRUE(two.Press(0, true, key));
}

TEST(Lockstep, EitherKeySetDrivesTheOwnCar) {
    const struct {
        Player Who;
        PcKey Pressed;
        std::optional<PcKey> Sent;
    } cases[] = {
        {Player::One, Keys::Up, Keys::Up},        {Player::One, Keys::H, Keys::Up},
        {Player::One, Keys::J, Keys::Down},       {Player::One, Keys::A, Keys::Left},
        {Player::One, Keys::S, Keys::Right},      {Player::Two, Keys::Up, Keys::H},
        {Player::Two, Keys::Down, Keys::J},       {Player::Two, Keys::Left, Keys::A},
        {Player::Two, Keys::Right, Keys::S},      {Player::Two, Keys::S, Keys::S},
        {Player::Two, Keys::Esc, Keys::Esc},      {Player::One, Keys::Space, Keys::Space},
        {Player::One, PcKey{0x10}, std::nullopt}, {Player::Two, PcKey{0x1D, true}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OwnKey(c.Who, c.Pressed), c.Sent) << int{c.Pressed.Code};
}

TEST(Lockstep, BadMessagesFromThePeerAreRefused) {
    const struct {
        Advance Message;
        const char* Reason;
    } cases[] = {
        {{0, D + D + 1, 0, {}}, "its clock ran ahead of the match"},
        {{0, D, D + 1, {}}, "it confirmed key events that were never sent"},
        {{D + 1, D + 2, 0, {}}, "it skipped key events"},
        {{0, D + 10, 0, {{D, true, Keys::H}}}, "it pressed a key that is not its player's (scan code 35)"},
    };
    for (const auto& c : cases) {
        Lockstep two(Player::Two, DelayTicks);
        const auto problem = two.Take(c.Message);
        ASSERT_TRUE(problem) << c.Reason;
        EXPECT_EQ(*problem, c.Reason);
    }
}

TEST(Lockstep, APeerCannotFillTheTimelineWithoutEnd) {
    Lockstep two(Player::Two, DelayTicks);
    std::optional<std::string> problem;
    // Each message full of fresh events, its horizon a nanosecond further.
    for (MachineTime m = 0; !problem && m < 100; ++m) {
        Advance flood{D + m, D + m + 1, 0, {}};
        for (std::size_t i = 0; i < MaxEventsPerAdvance; ++i) flood.Events.push_back({D + m, true, Keys::Esc});
        problem = two.Take(flood);
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "it sent more key events than a match can hold");
}

TEST(Lockstep, NoMessageCarriesMoreEventsThanAllowed) {
    Lockstep one(Player::One, DelayTicks);
    for (std::size_t i = 0; i <= MaxEventsPerAdvance; ++i)
        one.Press(static_cast<MachineTime>(i) * 1000, i % 2 == 0, Keys::Up);
    const Advance message = one.Outgoing(Milliseconds(1));
    EXPECT_EQ(message.Events.size(), MaxEventsPerAdvance);
    EXPECT_EQ(message.Horizon, static_cast<MachineTime>(MaxEventsPerAdvance) * 1000 + D);
}

TEST(Lockstep, DigestsAreComparedInWhicheverOrderTheyCome) {
    for (const bool oursFirst : {true, false})
        for (const bool same : {true, false}) {
            Lockstep one(Player::One, DelayTicks);
            const std::uint64_t theirs = same ? 77 : 78;
            if (oursFirst) {
                EXPECT_TRUE(one.Record(8, 77));
                EXPECT_TRUE(one.TakeDigest({8, theirs}));
            } else {
                EXPECT_TRUE(one.TakeDigest({8, theirs}));
                EXPECT_TRUE(one.Record(8, 77));
            }
            EXPECT_EQ(one.Disagrees(), !same) << oursFirst;
        }
}

TEST(Lockstep, DigestsOutOfOrderOrFarAheadAreBad) {
    Lockstep one(Player::One, DelayTicks);
    EXPECT_FALSE(one.Record(7, 1));
    EXPECT_TRUE(one.TakeDigest({8, 1}));
    EXPECT_FALSE(one.TakeDigest({8, 1}));
    EXPECT_FALSE(one.TakeDigest({1000, 1}));
}

}  // namespace
}  // namespace qv::net
