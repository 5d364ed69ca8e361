// SPDX-License-Identifier: GPL-2.0-or-later
// Two sides of an online match with the rollback clock, each on its own
// thread with its own machine, over an in-memory pair of wires that can be
// late and lose messages: whatever each side guessed and put right, both
// confirm the same frames and record the same keys, and a replay of the
// recording plays exactly the confirmed frames.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "flow/program.h"
#include "hosts/key_script/key_names.h"
#include "hosts/key_script/key_script.h"
#include "hosts/net/match_wire.h"
#include "hosts/net/rollback_clock.h"
#include "hosts/net/session.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/shared/machine_clock.h"
#include "online_game/online_game.h"
#include "trace/trace_writer.h"

namespace qv::net {
namespace {

using Steady = std::chrono::steady_clock;

// How the link between the two sides behaves.
struct LinkFaults {
    std::string Name;
    int MinDelayMs = 0;
    int MaxDelayMs = 0;
    double Loss = 0;  // of the unreliable messages
};

// One direction of the link: messages in order, each due some time after it
// was sent, none due before the one sent ahead of it.
struct Pipe {
    std::mutex Lock;
    std::condition_variable Arrived;
    std::deque<std::pair<Steady::time_point, std::vector<std::uint8_t>>> Messages;
    Steady::time_point LastDue{};
    bool Closed = false;
};

class MemoryWire : public MatchWire {
public:
    MemoryWire(std::shared_ptr<Pipe> in, std::shared_ptr<Pipe> out, const LinkFaults& faults, unsigned seed)
        : In(std::move(in)), Out(std::move(out)), Faults(faults), Random(seed) {}

    Event Service(std::uint32_t waitMs) override {
        std::unique_lock lock(In->Lock);
        const auto until = Steady::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            if (!In->Messages.empty() && In->Messages.front().first <= Steady::now()) {
                Event event{Event::Kind::Received, std::move(In->Messages.front().second)};
                In->Messages.pop_front();
                return event;
            }
            if (In->Closed && In->Messages.empty()) return {Event::Kind::Gone, {}};
            const auto now = Steady::now();
            if (now >= until) return {};
            const auto wake = In->Messages.empty() ? until : std::min(until, In->Messages.front().first);
            In->Arrived.wait_until(lock, wake);
        }
    }
    void Send(const Message& message, bool reliable) override {
        if (!reliable && std::uniform_real_distribution<double>(0, 1)(Random) < Faults.Loss) return;
        const auto delay =
            std::chrono::milliseconds(std::uniform_int_distribution<int>(Faults.MinDelayMs, Faults.MaxDelayMs)(Random));
        std::lock_guard lock(Out->Lock);
        if (Out->Closed) return;
        Out->LastDue = std::max(Out->LastDue, Steady::now() + delay);
        Out->Messages.emplace_back(Out->LastDue, Encode(message));
        Out->Arrived.notify_all();
    }
    void Close(std::uint32_t) override {
        std::lock_guard lock(Out->Lock);
        Out->Closed = true;
        Out->Arrived.notify_all();
    }
    std::string PeerName() const override { return "the other thread"; }

private:
    std::shared_ptr<Pipe> In;
    std::shared_ptr<Pipe> Out;
    LinkFaults Faults;
    std::mt19937 Random;
};

// One side's host: the machine on the rollback clock, its own player's keys
// pressed as the clock reaches their script's machine times, as fast as the
// other side lets it.
class RollbackHost : public Host, public ClockWaiter {
public:
    RollbackHost(RollbackClock& clock, std::vector<ScriptEvent> own) : Clock(clock), Own(std::move(own)) {}

    MachineTime Now() override { return Clock.Now(); }
    MachineTime Poll(Machine& machine) override {
        Clock.Entered(machine);
        if (const auto code = StopAsked()) machine.RequestAbnormalEnd(*code);
        return Clock.Now();
    }
    void Show(const Machine& machine) override {
        if (machine.VideoMode() == GraphicsMode) Clock.Shown();
    }
    void WaitUntil(Machine& machine, MachineTime deadline) override {
        for (; NextOwn < Own.size() && Own[NextOwn].When <= Clock.Now(); ++NextOwn)
            Clock.PressAt(Own[NextOwn].When, Own[NextOwn].Type == ScriptEvent::Kind::KeyDown, Own[NextOwn].Key);
        // The script's next key and the time limit are deadlines too.
        MachineTime until = std::min(deadline, Limit);
        if (NextOwn < Own.size()) until = std::min(until, Own[NextOwn].When);
        WaitOnClock(Clock, *this, machine, until);
    }

    std::optional<int> StopAsked() override {
        if (Clock.Now() < Limit) return Clock.Ended();
        Clock.PeerSession().Leave();
        return ExitTimeLimit;
    }
    void SleepToward(MachineTime, std::optional<MachineTime>) override { Clock.Service(0); }
    std::uint32_t WhileHeld() override { return 1; }

    static constexpr MachineTime Limit = Seconds(60);

private:
    RollbackClock& Clock;
    std::vector<ScriptEvent> Own;
    std::size_t NextOwn = 0;
};

struct SideResult {
    int ExitCode = -1;
    std::vector<std::string> Confirmed;  // the frames' lines, then the end line
    std::vector<std::string> Shown;
    std::string Script;
    Corrections Made;
    std::string SessionEnd;  // why the session ended, if it did not end well
};

constexpr TimeOfDay StartTime{12, 0, 0, 0};

SideResult PlaySide(std::unique_ptr<MatchWire> wire, Player player, std::vector<ScriptEvent> own) {
    Session session(std::move(wire), player, Start{StartTime, 2, 0, 0});
    const auto began = Steady::now();
    RollbackClock clock(
        session, false,
        [began] { return static_cast<MachineTime>(std::chrono::nanoseconds(Steady::now() - began).count()); },
        Milliseconds(4));
    RollbackHost host(clock, std::move(own));
    Machine pc(host, MachineSettings{.StartTime = StartTime});
    Game game(pc);
    const OnlineGame joined(game, clock);
    SideResult result;
    clock.OnConfirmedFrame = [&](const std::string& line) { result.Confirmed.push_back(line); };
    clock.OnShownFrame = [&](const std::string& line) { result.Shown.push_back(line); };
    result.ExitCode = RunGame(game);
    result.SessionEnd = session.EndLine();
    session.Finish(clock.Now());
    result.Confirmed.push_back(trace::EndLine(trace::EndOfRun(pc, result.ExitCode)));
    result.Script = clock.MatchScript();
    result.Made = clock.CorrectionsMade();
    return result;
}

// A player's driving: keys of their car pressed and let go at random, over
// the few seconds of play after Space.
std::vector<ScriptEvent> Driving(Player player, unsigned seed) {
    const std::array<PcKey, 4> keys = player == Player::One
                                          ? std::array<PcKey, 4>{Keys::Up, Keys::Down, Keys::Left, Keys::Right}
                                          : std::array<PcKey, 4>{Keys::H, Keys::J, Keys::A, Keys::S};
    std::mt19937 random(seed);
    std::vector<ScriptEvent> events;
    for (MachineTime t = Milliseconds(600); t < Milliseconds(5600);) {
        const PcKey key = keys[std::uniform_int_distribution<std::size_t>(0, 3)(random)];
        const MachineTime held = Milliseconds(std::uniform_int_distribution<int>(20, 700)(random));
        events.push_back({t, ScriptEvent::Kind::KeyDown, key, 0});
        events.push_back({t + held, ScriptEvent::Kind::KeyUp, key, 0});
        t += held + Milliseconds(std::uniform_int_distribution<int>(1, 200)(random));
    }
    return events;
}

void Tap(std::vector<ScriptEvent>& events, MachineTime when, PcKey key) {
    events.push_back({when, ScriptEvent::Kind::KeyDown, key, 0});
    events.push_back({when + Milliseconds(60), ScriptEvent::Kind::KeyUp, key, 0});
}

std::vector<ScriptEvent> InOrder(std::vector<ScriptEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.When < b.When; });
    return events;
}

struct Match {
    std::string Name;
    std::vector<ScriptEvent> One;
    std::vector<ScriptEvent> Two;
    std::string Ending;  // in the last frame's line
};

// Both drive; player 2's Esc ends play, player 1's Enter the result screen.
Match EscMatch() {
    Match m{"Esc", Driving(Player::One, 11), Driving(Player::Two, 22), "\"screen\":\"result\""};
    Tap(m.One, Milliseconds(300), Keys::Space);
    Tap(m.Two, Milliseconds(6000), Keys::Esc);
    Tap(m.One, Milliseconds(7000), Keys::Enter);
    m.One = InOrder(m.One);
    m.Two = InOrder(m.Two);
    return m;
}

// Car 1 turns to face right and drives into the barrier ahead until its
// energy is used up, while car 2 drives about; Up still held ends the result
// screen with its repeats.
Match EnergyOutMatch() {
    Match m{"EnergyOut", {}, Driving(Player::Two, 33), "\"energy\":0"};
    Tap(m.One, Milliseconds(300), Keys::Space);
    m.One.push_back({Milliseconds(1000), ScriptEvent::Kind::KeyDown, Keys::Right, 0});
    m.One.push_back({Milliseconds(1190), ScriptEvent::Kind::KeyUp, Keys::Right, 0});
    m.One.push_back({Milliseconds(1500), ScriptEvent::Kind::KeyDown, Keys::Up, 0});
    m.One = InOrder(m.One);
    return m;
}

// The frame trace of a replay of `script` on the scripted machine.
std::vector<std::string> Replay(const std::string& script) {
    const auto parsed = ParseKeyScript(script);
    const auto* keys = std::get_if<KeyScript>(&parsed);
    if (keys == nullptr) {
        ADD_FAILURE() << "the recording does not parse";
        return {};
    }
    ScriptedHost host(keys->Events);
    Machine pc(host, MachineSettings{.StartTime = keys->Start.value_or(TimeOfDay{})});
    Game game(pc);
    std::vector<std::string> lines;
    host.OnShow = trace::TraceFrames(game, [&](const std::string& line) { lines.push_back(line); });
    const int code = RunGame(game);
    lines.push_back(trace::EndLine(trace::EndOfRun(pc, code)));
    return lines;
}

// Car 2 drives into a barrier, losing a unit of energy a tick, and player 2
// lets go 3 units before the end: player 1's side, guessing that the key
// stays down, sees car 2's energy used up, but must not leave play on it.
Match GuessedEnergyOutMatch() {
    Match m{"GuessedEnergyOut", {}, {}, "\"screen\":\"result\""};
    Tap(m.One, Milliseconds(300), Keys::Space);
    m.Two.push_back({Milliseconds(1000), ScriptEvent::Kind::KeyDown, Keys::H, 0});
    m.Two.push_back({Milliseconds(4850), ScriptEvent::Kind::KeyUp, Keys::H, 0});
    Tap(m.One, Milliseconds(6000), Keys::Esc);
    Tap(m.One, Milliseconds(7000), Keys::Enter);
    m.One = InOrder(m.One);
    return m;
}

struct MatchCase {
    Match Keys;
    LinkFaults Faults;
};

class RollbackMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(RollbackMatchTest, BothSidesConfirmTheMatchThatTheRecordingReplays) {
    const MatchCase& c = GetParam();
    auto oneToTwo = std::make_shared<Pipe>();
    auto twoToOne = std::make_shared<Pipe>();
    SideResult one;
    SideResult two;
    std::thread second([&] {
        two = PlaySide(std::make_unique<MemoryWire>(oneToTwo, twoToOne, c.Faults, 2), Player::Two, c.Keys.Two);
    });
    one = PlaySide(std::make_unique<MemoryWire>(twoToOne, oneToTwo, c.Faults, 1), Player::One, c.Keys.One);
    second.join();

    EXPECT_EQ(one.ExitCode, 0) << one.SessionEnd;
    EXPECT_EQ(two.ExitCode, 0) << two.SessionEnd;
    EXPECT_EQ(one.Script, two.Script);
    ASSERT_EQ(one.Confirmed.size(), two.Confirmed.size());
    for (std::size_t i = 0; i < one.Confirmed.size(); ++i)
        ASSERT_EQ(one.Confirmed[i], two.Confirmed[i]) << "line " << i;
    const std::vector<std::string> replayed = Replay(one.Script);
    ASSERT_EQ(one.Confirmed.size(), replayed.size());
    for (std::size_t i = 0; i < replayed.size(); ++i) ASSERT_EQ(one.Confirmed[i], replayed[i]) << "line " << i;
    // The match ended the way it was meant to, confirmed.
    ASSERT_GE(one.Confirmed.size(), 2u);
    EXPECT_NE(one.Confirmed[one.Confirmed.size() - 2].find(c.Keys.Ending), std::string::npos);
    EXPECT_FALSE(one.Shown.empty());
    EXPECT_FALSE(two.Shown.empty());
    // Each side runs ahead of what it knows of the other, so it guesses
    // wrong and puts it right; never by more than the guessed ticks and one.
    EXPECT_GT(one.Made.Count + two.Made.Count, 0u);
    EXPECT_LE(std::max(one.Made.MostTicksPlayedAgain, two.Made.MostTicksPlayedAgain), RollbackTicks + 2u);
    for (const Corrections& made : {one.Made, two.Made})
        EXPECT_EQ(std::accumulate(made.ByTicks.begin(), made.ByTicks.end(), std::uint64_t{0}), made.Count);
}

const LinkFaults Immediate{"Immediate", 0, 0, 0};
const LinkFaults Late{"LateMessages", 5, 40, 0};
const LinkFaults LateAndLost{"LateAndLostMessages", 5, 40, 0.1};

INSTANTIATE_TEST_SUITE_P(Links, RollbackMatchTest,
                         testing::Values(MatchCase{EscMatch(), Immediate}, MatchCase{EscMatch(), Late},
                                         MatchCase{EscMatch(), LateAndLost}, MatchCase{EnergyOutMatch(), LateAndLost},
                                         MatchCase{GuessedEnergyOutMatch(), Late}),
                         [](const testing::TestParamInfo<MatchCase>& info) {
                             return info.param.Keys.Name + "Over" + info.param.Faults.Name;
                         });

}  // namespace
}  // namespace qv::net
