// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/lockstep_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "hosts/key_script/key_script.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/shared/pc_keys.h"
#include "support/memory_wire.h"

namespace qv::net {
namespace {

constexpr std::uint8_t DelayTicks = 2;
constexpr MachineTime D = DelayTime(DelayTicks);

// One side of a match over an in-memory wire, on a wall clock the test moves.
struct Side {
    Side(std::unique_ptr<test::MemoryWire> wire, Player who, bool paced = false)
        : Wire(wire.get()), Peer(std::move(wire), who, Start{{}, DelayTicks, 0, 0}),
          Clock(
              Peer, paced, [this] { return Wall; }, Milliseconds(4)) {
        Clock.OnRecorded = [this](const ScriptEvent& event) { Got.push_back(event); };
    }
    bool Press(bool down, PcKey key) {
        return Clock.Press({0, down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, key, 0}, Wall);
    }
    // As far toward `deadline` as the peer lets it; whether it moved.
    bool Run(MachineTime deadline) {
        const auto end = Clock.End(deadline);
        if (!end) return false;
        Clock.Arrive(Pc, *end);
        return true;
    }

    test::MemoryWire* Wire;
    MachineTime Wall = 0;
    Session Peer;
    LockstepClock Clock;
    ScriptedHost Host;
    Machine Pc{Host};
    std::vector<ScriptEvent> Got;
};

struct Match {
    Match(bool paced = false) : Match(test::MemoryWires(), paced) {}
    Side One, Two;
    // Both sides' clocks toward `deadline`, each as far as the other lets it,
    // until neither moves.
    void Run(MachineTime deadline) {
        for (bool moved = true; moved;) {
            moved = One.Run(deadline);
            moved = Two.Run(deadline) || moved;
        }
    }

private:
    Match(std::pair<std::unique_ptr<test::MemoryWire>, std::unique_ptr<test::MemoryWire>> wires, bool paced)
        : One(std::move(wires.first), Player::One, paced), Two(std::move(wires.second), Player::Two, paced) {}
};

TEST(LockstepClockTest, BothSidesGetTheSameKeysAtTheSameMachineTimes) {
    Match match;
    EXPECT_TRUE(match.One.Press(true, Keys::Up));
    // Player 2's driving keys become their own; another key is none.
    EXPECT_EQ(match.Two.Clock.OwnKey(Keys::Left), Keys::A);
    EXPECT_FALSE(match.Two.Clock.OwnKey(PcKey{0x10}));
    EXPECT_TRUE(match.Two.Press(true, Keys::A));
    EXPECT_FALSE(match.Two.Press(true, Keys::Up));
    match.Run(Milliseconds(100));
    EXPECT_TRUE(match.One.Press(false, Keys::Up));
    match.Run(Milliseconds(300));
    EXPECT_EQ(match.One.Clock.Now(), Milliseconds(300));
    EXPECT_EQ(match.Two.Clock.Now(), Milliseconds(300));
    ASSERT_EQ(match.One.Got.size(), 3u);
    EXPECT_EQ(match.One.Got[0].When, D);
    EXPECT_EQ(match.One.Got[2].When, Milliseconds(100) + D);
    EXPECT_EQ(match.One.Clock.MatchScript(), match.Two.Clock.MatchScript());
}

TEST(LockstepClockTest, TheClockNeverPassesThePeersHorizon) {
    Match match;
    // Before the peer says anything, only its promise from the start holds.
    EXPECT_TRUE(match.Two.Run(Milliseconds(200)));
    EXPECT_EQ(match.Two.Clock.Now(), D - 1);
    EXPECT_FALSE(match.Two.Clock.End(Milliseconds(200)));
    // The peer moves, and its horizon lets this side follow a delay behind.
    EXPECT_TRUE(match.One.Run(Milliseconds(200)));
    EXPECT_TRUE(match.Two.Run(Milliseconds(200)));
    EXPECT_EQ(match.Two.Clock.Now(), match.One.Clock.Now() + D - 1);
}

TEST(LockstepClockTest, ALostMessageIsRepeatedUntilThePeerHasIt) {
    Match match;
    match.One.Wire->Losing = true;
    EXPECT_TRUE(match.One.Press(true, Keys::Up));
    match.Run(Milliseconds(300));
    // Player 2 never heard of the key, nor of any horizon: both wait.
    EXPECT_TRUE(match.Two.Got.empty());
    EXPECT_EQ(match.Two.Clock.Now(), D - 1);
    match.One.Wire->Losing = false;
    // Both wait for the other now: the repeat a tick later moves the match on.
    for (int i = 0; i < 1000 && match.Two.Clock.Now() < Milliseconds(300); ++i) {
        match.Run(Milliseconds(300));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(match.Two.Clock.Now(), Milliseconds(300));
    ASSERT_EQ(match.Two.Got.size(), 1u);
    EXPECT_EQ(match.Two.Got[0].When, D);
    EXPECT_EQ(match.One.Clock.MatchScript(), match.Two.Clock.MatchScript());
}

TEST(LockstepClockTest, APacedSideSkipsTheTimeItWasHeldAsAStall) {
    Match match(true);
    Side& two = match.Two;
    EXPECT_TRUE(two.Run(Milliseconds(200)));
    EXPECT_FALSE(two.Clock.End(Milliseconds(200)));
    // Held while the wall moves on: machine time stands still.
    two.Wall += Milliseconds(150);
    two.Clock.WaitHeld(0);
    EXPECT_EQ(two.Clock.StallsSeen().Count, 0u);
    // The peer's horizon comes: the time held is skipped, not served in a burst.
    match.One.Wall = Milliseconds(150);
    EXPECT_TRUE(match.One.Run(Milliseconds(150)));
    two.Clock.WaitHeld(0);
    EXPECT_EQ(two.Clock.StallsSeen().Count, 1u);
    EXPECT_EQ(two.Clock.StallsSeen().Longest, two.Wall - (D - 1));
    EXPECT_EQ(two.Clock.WallAt(two.Clock.Now()), two.Wall);
}

TEST(LockstepClockTest, ATapWhileThePeerHoldsTheMatchReachesBothMachines) {
    Match match(true);
    Side& two = match.Two;
    EXPECT_TRUE(two.Run(Milliseconds(200)));
    // An outage: machine time stands still here while an 80 ms tap of Esc
    // comes a second into it.
    two.Wall += Seconds(1);
    EXPECT_TRUE(two.Press(true, Keys::Esc));
    two.Wall += Milliseconds(80);
    EXPECT_TRUE(two.Press(false, Keys::Esc));
    // The link comes back: both play on, a little at a time.
    for (int i = 0; i < 100 && (match.One.Got.size() < 2 || two.Got.size() < 2); ++i) {
        match.One.Wall += Milliseconds(10);
        two.Wall += Milliseconds(10);
        two.Clock.WaitHeld(0);
        match.Run(match.One.Clock.Now() + Milliseconds(10));
    }
    ASSERT_EQ(match.One.Got.size(), 2u);
    ASSERT_EQ(two.Got.size(), 2u);
    EXPECT_EQ(match.One.Got[1].When - match.One.Got[0].When, Milliseconds(80));
    EXPECT_EQ(two.Got[0].When, match.One.Got[0].When);
    EXPECT_EQ(two.Got[1].When, match.One.Got[1].When);
}

TEST(LockstepClockTest, TheOneWaitHoldsForThePeerAndEndsOnTime) {
    Match match;
    Side& two = match.Two;
    struct PeerMoves final : ClockWaiter {
        Side& Peer;
        int Held = 0;
        explicit PeerMoves(Side& peer) : Peer(peer) {}
        std::optional<int> StopAsked() override { return std::nullopt; }
        void SleepToward(MachineTime, std::optional<MachineTime>) override {}
        // While this side is held, the peer plays on.
        std::uint32_t WhileHeld() override {
            ++Held;
            Peer.Run(Milliseconds(200));
            return 0;
        }
    } waiter(match.One);
    WaitOnClock(two.Clock, waiter, two.Pc, D - 1);
    EXPECT_EQ(waiter.Held, 0);
    WaitOnClock(two.Clock, waiter, two.Pc, Milliseconds(100));
    EXPECT_EQ(waiter.Held, 1);
    EXPECT_EQ(two.Clock.Now(), Milliseconds(100));
}

TEST(LockstepClockTest, ManyKeysAtOneMomentAreAMatchLikeAnyOther) {
    // A player mashing a key while the other side holds the clock: every
    // event is stamped for the same moment.
    for (const int taps : {20, 32, 33, 40, 100}) {
        Match match;
        for (int i = 0; i < taps; ++i) {
            EXPECT_TRUE(match.One.Press(true, Keys::Space));
            EXPECT_TRUE(match.One.Press(false, Keys::Space));
        }
        match.Run(Seconds(2));
        EXPECT_FALSE(match.One.Clock.Ended()) << taps << " taps: " << match.One.Peer.EndLine();
        EXPECT_FALSE(match.Two.Clock.Ended()) << taps << " taps: " << match.Two.Peer.EndLine();
        EXPECT_EQ(match.Two.Clock.Now(), Seconds(2)) << taps << " taps";
        ASSERT_EQ(match.Two.Got.size(), 2u * taps) << taps << " taps";
        for (std::size_t i = 0; i < match.Two.Got.size(); ++i)
            ASSERT_EQ(match.Two.Got[i].Type, i % 2 == 0 ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp)
                << taps << " taps, event " << i;
        EXPECT_EQ(match.One.Clock.MatchScript(), match.Two.Clock.MatchScript()) << taps << " taps";
        // One moment holds what the keyboard can; the next takes the rest.
        for (std::size_t i = 0; i < match.Two.Got.size(); ++i)
            EXPECT_EQ(match.Two.Got[i].When, D + static_cast<MachineTime>(i / MaxEventsAtOnce)) << taps << " taps";
    }
}

// A peer that is no game: raw messages on its end of the wire.
struct RawPeer {
    RawPeer() {
        auto [ours, theirs] = test::MemoryWires();
        Raw = std::move(theirs);
        Us = std::make_unique<Side>(std::move(ours), Player::One);
    }
    std::unique_ptr<test::MemoryWire> Raw;
    std::unique_ptr<Side> Us;
};

TEST(LockstepClockTest, APeerRunningAheadOrSendingBadMessagesEndsTheMatch) {
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        const char* Line;
    };
    const Case cases[] = {
        {"a horizon past ours plus the delay", Encode(Advance{0, 2 * D + 1, 0, {}}),
         "its clock ran ahead of the match"},
        {"a digest far ahead of the match", Encode(Digest{1000, 1}), "a digest out of order"},
        {"another player's key", Encode(Advance{0, D + 1, 0, {NetKey{D, true, Keys::Up}}}), "not its player's"},
        {"no message at all", {0xEE}, "bad message"},
    };
    for (const Case& c : cases) {
        RawPeer peer;
        Side& us = *peer.Us;
        EXPECT_TRUE(us.Run(Milliseconds(1)));  // our horizon is now 1 ms + D
        peer.Raw->SendBytes(c.Bytes);
        us.Clock.End(Milliseconds(100));
        EXPECT_EQ(us.Clock.Ended(), ExitConnectionLost) << c.Name;
        EXPECT_NE(us.Peer.EndLine().find(c.Line), std::string::npos) << c.Name << ": " << us.Peer.EndLine();
    }
}

TEST(LockstepClockTest, ADigestForATickNotYetPlayedIsComparedOncePlayed) {
    for (const bool same : {true, false}) {
        RawPeer peer;
        Side& us = *peer.Us;
        peer.Raw->SendBytes(Encode(Digest{DigestInterval, 77}));
        us.Clock.End(Milliseconds(1));
        EXPECT_FALSE(us.Clock.Ended());
        us.Peer.Record(DigestInterval, same ? 77 : 78);
        if (same) {
            EXPECT_FALSE(us.Clock.Ended());
            continue;
        }
        EXPECT_EQ(us.Clock.Ended(), ExitDisagreed);
        // The peer is told why, not left to take it for a lost connection.
        bool told = false;
        for (auto event = peer.Raw->Service(0); event.Type == MatchWire::Event::Kind::Received;
             event = peer.Raw->Service(0)) {
            const auto decoded = Decode(event.Bytes);
            const auto* message = std::get_if<Message>(&decoded);
            const auto* goodbye = message ? std::get_if<Goodbye>(message) : nullptr;
            told = told || (goodbye && goodbye->Reason == Farewell::Disagreed);
        }
        EXPECT_TRUE(told);
    }
}

TEST(LockstepClockTest, ACloseEndsThisSideAtOnceAndThePeerHearsWhy) {
    Match match;
    EXPECT_TRUE(match.Two.Clock.Press({0, ScriptEvent::Kind::Close, {}, 0}, 0));
    EXPECT_EQ(match.Two.Clock.Ended(), 0);
    match.Two.Peer.Leave();
    match.One.Clock.End(Milliseconds(10));
    EXPECT_EQ(match.One.Clock.Ended(), 0);
    EXPECT_EQ(match.One.Peer.EndLine(), "quindravolex: the other player left the match");
}

}  // namespace
}  // namespace qv::net
