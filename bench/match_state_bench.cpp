// SPDX-License-Identifier: GPL-2.0-or-later
// Saving and restoring a match at its frame loop's wait, beside the floor of
// copying as many bytes as the save holds; and the bytes a save holds at
// every restore point of a match of driving.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "flow/match_state.h"
#include "flow/program.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/shared/key_timeline.h"
#include "hosts/shared/pc_keys.h"

namespace {

using qv::Milliseconds;
using qv::ScriptEvent;

// A scripted host that lets the benchmark act at the start of every wait.
class WaitingHost : public qv::ScriptedHost {
public:
    using ScriptedHost::ScriptedHost;
    std::function<void(qv::Machine&)> AtWait;
    void WaitUntil(qv::Machine& machine, qv::MachineTime deadline) override {
        if (AtWait) AtWait(machine);
        ScriptedHost::WaitUntil(machine, deadline);
    }
};

constexpr qv::MachineTime MatchLength = qv::Seconds(40);

// Both cars drive all the time and turn now and then, into the barriers and
// past the items, as a match is played.
std::vector<ScriptEvent> Driving() {
    std::vector<ScriptEvent> events{{Milliseconds(200), ScriptEvent::Kind::KeyDown, qv::Keys::Space, {}},
                                    {Milliseconds(250), ScriptEvent::Kind::KeyUp, qv::Keys::Space, {}},
                                    {Milliseconds(500), ScriptEvent::Kind::KeyDown, qv::Keys::Up, {}},
                                    {Milliseconds(500), ScriptEvent::Kind::KeyDown, qv::Keys::H, {}}};
    for (qv::MachineTime t = Milliseconds(700); t < MatchLength; t += Milliseconds(700)) {
        const bool odd = (t / Milliseconds(700)) % 3 == 0;
        const qv::PcKey turn1 = odd ? qv::Keys::Left : qv::Keys::Right;
        const qv::PcKey turn2 = odd ? qv::Keys::S : qv::Keys::A;
        events.push_back({t, ScriptEvent::Kind::KeyDown, turn1, {}});
        events.push_back({t + Milliseconds(90), ScriptEvent::Kind::KeyDown, turn2, {}});
        events.push_back({t + Milliseconds(180), ScriptEvent::Kind::KeyUp, turn1, {}});
        events.push_back({t + Milliseconds(300), ScriptEvent::Kind::KeyUp, turn2, {}});
    }
    std::sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.When < b.When; });
    return events;
}

// Plays the match and calls `body` at every restore point, until it returns false.
void PlayMatch(const std::function<bool(qv::Game&)>& body) {
    WaitingHost host(Driving());
    qv::Machine pc(host);
    qv::Game game(pc);
    bool going = true;
    host.AtWait = [&](qv::Machine& machine) {
        if (!going || !qv::AtMatchRestorePoint(game)) return;
        going = body(game);
        if (!going) machine.RequestAbnormalEnd(0);
    };
    host.StopAt(MatchLength);
    qv::RunGame(game);
}

constexpr qv::MachineTime Midway = qv::Seconds(5);

void SaveMatch(benchmark::State& state) {
    qv::MatchState saved;
    PlayMatch([&](qv::Game& game) {
        if (game.Pc.Now() < Midway) return true;
        for (auto _ : state) {
            qv::SaveMatch(game, saved);
            benchmark::ClobberMemory();
        }
        return false;
    });
    state.counters["bytes"] = static_cast<double>(qv::HeldBytes(saved));
}
BENCHMARK(SaveMatch);

void RestoreMatch(benchmark::State& state) {
    qv::MatchState saved;
    PlayMatch([&](qv::Game& game) {
        if (game.Pc.Now() < Midway) return true;
        qv::SaveMatch(game, saved);
        for (auto _ : state) {
            qv::RestoreMatch(game, saved);
            benchmark::ClobberMemory();
        }
        return false;
    });
    state.counters["bytes"] = static_cast<double>(qv::HeldBytes(saved));
}
BENCHMARK(RestoreMatch);

// The floor: one copy of as many bytes as the save above holds.
void SaveMatchFloor(benchmark::State& state) {
    std::size_t held = 0;
    PlayMatch([&](qv::Game& game) {
        if (game.Pc.Now() < Midway) return true;
        qv::MatchState saved;
        qv::SaveMatch(game, saved);
        held = qv::HeldBytes(saved);
        return false;
    });
    std::vector<std::uint8_t> from(held, 0x64);
    std::vector<std::uint8_t> to(held, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), held);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(held);
}
BENCHMARK(SaveMatchFloor);

// What a save holds at each of the match's restore points: two a tick.
void BytesHeldOverAMatch(benchmark::State& state) {
    std::vector<double> held;
    for (auto _ : state) {
        held.clear();
        qv::MatchState saved;
        PlayMatch([&](qv::Game& game) {
            qv::SaveMatch(game, saved);
            held.push_back(static_cast<double>(qv::HeldBytes(saved)));
            return true;
        });
    }
    std::sort(held.begin(), held.end());
    if (held.empty()) {
        state.SkipWithError("the match had no restore point");
        return;
    }
    state.counters["points"] = static_cast<double>(held.size());
    state.counters["bytes_min"] = held.front();
    state.counters["bytes_median"] = held[held.size() / 2];
    state.counters["bytes_p99"] = held[held.size() * 99 / 100];
    state.counters["bytes_max"] = held.back();
}
BENCHMARK(BytesHeldOverAMatch)->Iterations(1)->Unit(benchmark::kMillisecond);

// A scripted host whose clock and input go back with the match, as a
// rollback clock's do: at a restore point it saves, and once the match has
// played on `Behind` ticks it puts the match back and lets it play them
// again, unseen, over and over.
class RewindingHost : public qv::Host {
public:
    explicit RewindingHost(std::vector<ScriptEvent> events) : Events(std::move(events)) {}
    std::function<bool(qv::Machine&)> AtWait;  // true: the match was put back
    qv::MachineTime Clock = 0;
    qv::KeyTimeline Events;

    qv::MachineTime Now() override { return Clock; }
    qv::MachineTime Poll(qv::Machine& machine) override {
        Events.Deliver(machine, Clock);
        return Clock;
    }
    void WaitUntil(qv::Machine& machine, qv::MachineTime deadline) override {
        if (AtWait && AtWait(machine)) return;
        Clock = std::max(Clock, Events.WaitEnd(deadline));
        Events.Deliver(machine, Clock);
        if (Clock >= MatchLength) machine.RequestAbnormalEnd(0);
    }
    void Show(const qv::Machine&) override { ++Shown; }
    std::uint64_t Shown = 0;
};

// One correction of `Behind` ticks: the match put back and played again to
// where it was, saving once a tick on the way, as the rollback clock does.
void PlayAgain(benchmark::State& state) {
    const auto behind = static_cast<qv::MachineTime>(state.range(0)) * 34090LL * 1'000'000'000LL / 1193180LL;
    RewindingHost host(Driving());
    qv::Machine pc(host);
    qv::Game game(pc);
    qv::MatchState saved;
    qv::MatchState tick;
    qv::KeyTimeline savedEvents;
    qv::MachineTime savedAt = -1;
    std::uint64_t lastTick = 0;
    int corrections = 0;
    constexpr int Corrections = 200;
    std::uint64_t framesBefore = 0;
    std::chrono::steady_clock::duration spent{};
    auto began = std::chrono::steady_clock::now();
    host.AtWait = [&](qv::Machine& machine) {
        if (!qv::AtMatchRestorePoint(game) || machine.Now() < Midway) return false;
        const std::uint64_t ticks = machine.InterruptsServed(qv::TimerVector);
        if (savedAt < 0) {
            qv::SaveMatch(game, saved);
            savedEvents = host.Events;
            savedAt = machine.Now();
            lastTick = ticks;
            return false;
        }
        if (machine.Now() < savedAt + behind) {
            if (ticks != lastTick) qv::SaveMatch(game, tick);  // a save a tick, as played
            lastTick = ticks;
            return false;
        }
        if (corrections > 0) spent += std::chrono::steady_clock::now() - began;
        if (++corrections > Corrections) {
            machine.RequestAbnormalEnd(0);
            return false;
        }
        if (corrections == 1) framesBefore = host.Shown;
        began = std::chrono::steady_clock::now();
        host.Clock = savedAt;
        host.Events = savedEvents;
        qv::RestoreMatch(game, saved);
        lastTick = machine.InterruptsServed(qv::TimerVector);
        return true;
    };
    for (auto _ : state) qv::RunGame(game);
    state.counters["ticks"] = static_cast<double>(state.range(0));
    state.counters["frames_per_correction"] =
        static_cast<double>(host.Shown - framesBefore) / static_cast<double>(Corrections - 1);
    state.counters["us_per_correction"] =
        std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(Corrections - 1);
}
BENCHMARK(PlayAgain)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
