// SPDX-License-Identifier: GPL-2.0-or-later
// A match saved at its frame loop's wait and put back there plays on exactly
// as it would have: the same frames, the same trace, the same bytes
// everywhere, through pickups, a key's repeats and a key's bytes half
// handed over. Away from that wait nothing is saved or restored.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "flow/match_state.h"
#include "flow/program.h"
#include "hosts/key_script/key_names.h"
#include "hosts/key_script/key_script.h"
#include "support/rewind_host.h"
#include "trace/trace_writer.h"

namespace qv {
namespace {

// Both cars drive and each collects an item (its first at 3.2 s, the other's
// at 6.0 s); Esc at 6.5 s ends the match, Enter at 7 s the result screen.
std::vector<ScriptEvent> PickupsMatch() {
    std::ifstream file(std::string(QV_SOURCE_DIR) + "/tests/scenarios/pickups.qvs");
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    const auto script = ParseKeyScript(text);
    if (const auto* parsed = std::get_if<KeyScript>(&script)) return parsed->Events;
    ADD_FAILURE() << "pickups.qvs does not parse";
    return {};
}

// Everything a match has at a moment: the saved state and, whole, the blocks
// a save leaves out or keeps as a difference.
struct Everything {
    MatchState State;
    VideoMemory Screen{};
    std::vector<std::uint8_t> BackBuffer;
    std::vector<std::uint8_t> ArenaSurface;
    std::vector<std::uint8_t> SheetSurface;
    friend bool operator==(const Everything&, const Everything&) = default;
};

std::uint64_t Checksum(const Machine& pc) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const std::uint8_t b : pc.Screen()) h = (h ^ b) * 1099511628211ULL;
    for (const std::uint8_t b : pc.Dac()) h = (h ^ b) * 1099511628211ULL;
    return h;
}

struct Match {
    explicit Match(std::vector<ScriptEvent> events) : Host(std::move(events)) {}
    test::RewindHost Host;
    Machine Pc{Host};
    Game G{Pc};
    // A line for every frame shown (its trace line and what the screen
    // held), then the end line.
    std::vector<std::string> Lines;
    std::function<void()> OnWait;

    void Play() {
        Host.OnShow = [this](const Machine& pc, MachineTime when) {
            if (pc.VideoMode() == GraphicsMode)
                Lines.push_back(trace::FrameLine(G, Lines.size(), when) + " " + std::to_string(Checksum(pc)));
        };
        Host.OnWait = [this](Machine&) {
            if (OnWait) OnWait();
        };
        const int exitCode = RunGame(G);
        Lines.push_back(trace::EndLine(trace::EndOfRun(Pc, exitCode)));
    }
    Everything Take() const {
        Everything e;
        EXPECT_TRUE(SaveMatch(G, e.State));
        e.Screen = Pc.Screen();
        const GameState& s = G.State;
        e.BackBuffer.assign(s.BackBuffer.begin(), s.BackBuffer.end());
        e.ArenaSurface.assign(s.ArenaSurface.begin(), s.ArenaSurface.end());
        e.SheetSurface.assign(s.SheetSurface.begin(), s.SheetSurface.end());
        return e;
    }
};

struct RestoreCase {
    std::string Name;
    // Whether to save at this restore point, given the state it would save.
    std::function<bool(const MatchState&)> SaveHere;
    MachineTime RestoreAt;  // the first restore point after the save at or after this
    int Restores;           // how often the same save is put back
    MachineTime CompareAt;  // where every byte is compared, after the last restore
};

bool After(const MatchState& s, std::int64_t ms) { return s.Machine.When >= Milliseconds(ms); }

class MatchStateTest : public testing::TestWithParam<RestoreCase> {};

TEST_P(MatchStateTest, ARestoredMatchPlaysOnAsItWould) {
    const RestoreCase& c = GetParam();
    Match reference(PickupsMatch());
    Everything expected;
    reference.OnWait = [&] {
        if (AtMatchRestorePoint(reference.G) && reference.Pc.Now() >= c.CompareAt && expected.BackBuffer.empty())
            expected = reference.Take();
    };
    reference.Play();
    ASSERT_FALSE(expected.BackBuffer.empty());

    Match match(PickupsMatch());
    MatchState saved;
    test::RewindHost::Mark mark;
    std::size_t linesAtSave = 0;
    Everything atSave;
    bool haveSave = false;
    bool pastSave = false;  // a later restore point than the save's has come
    int restores = 0;
    Everything got;
    match.OnWait = [&] {
        if (!AtMatchRestorePoint(match.G)) return;
        const MachineTime now = match.Pc.Now();
        if (!haveSave) {
            MatchState candidate;
            ASSERT_TRUE(SaveMatch(match.G, candidate));
            if (!c.SaveHere(candidate)) return;
            saved = candidate;
            mark = match.Host.Save();
            linesAtSave = match.Lines.size();
            atSave = match.Take();
            haveSave = true;
        } else if (restores < c.Restores && pastSave && now >= c.RestoreAt) {
            match.Host.Restore(mark);
            ASSERT_TRUE(RestoreMatch(match.G, saved));
            EXPECT_TRUE(match.Take() == atSave) << "not every byte came back";
            match.Lines.resize(linesAtSave);
            ++restores;
            pastSave = false;
        } else if (restores == c.Restores && now >= c.CompareAt && got.BackBuffer.empty()) {
            got = match.Take();
        } else {
            pastSave = true;
        }
    };
    match.Play();
    ASSERT_TRUE(haveSave);
    EXPECT_EQ(restores, c.Restores);
    ASSERT_EQ(match.Lines.size(), reference.Lines.size());
    for (std::size_t i = 0; i < match.Lines.size(); ++i) ASSERT_EQ(match.Lines[i], reference.Lines[i]) << "line " << i;
    EXPECT_TRUE(got == expected) << "the state at " << c.CompareAt / 1'000'000 << " ms differs";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, MatchStateTest,
    testing::Values(RestoreCase{"BeforeTheFirstPickup", [](const MatchState& s) { return After(s, 1000); },
                                Milliseconds(3400), 1, Milliseconds(3500)},
                    RestoreCase{"AcrossBothPickups", [](const MatchState& s) { return After(s, 2000); },
                                Milliseconds(6400), 1, Milliseconds(6450)},
                    RestoreCase{"AtTheNextWait", [](const MatchState& s) { return After(s, 4000); }, Milliseconds(4000),
                                1, Milliseconds(4100)},
                    RestoreCase{"TwiceFromOneSave", [](const MatchState& s) { return After(s, 1500); },
                                Milliseconds(2500), 2, Milliseconds(2600)},
                    // Right's E0h handed over at 1000 ms, its make code 1 ms behind.
                    RestoreCase{"BetweenAKeysTwoBytes",
                                [](const MatchState& s) {
                                    const MachineTime next = s.Machine.Keyboard.NextDelivery();
                                    return After(s, 1000) && next <= s.Machine.When + KeyboardController::ByteSpacing;
                                },
                                Milliseconds(1300), 1, Milliseconds(1400)},
                    // H held from 3950 to 5380 ms repeats from 4450 ms.
                    RestoreCase{"InTheMiddleOfRepeats",
                                [](const MatchState& s) {
                                    return After(s, 4600) &&
                                           s.Machine.Keyboard.NextDelivery() != KeyboardController::Never;
                                },
                                Milliseconds(5600), 1, Milliseconds(5700)}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return info.param.Name; });

// The title, a pause and the result screen wait elsewhere: no save there,
// while every frame of play has a restore point.
TEST(MatchStateRefusalTest, OnlyPlaysFrameWaitIsARestorePoint) {
    std::vector<ScriptEvent> events = {
        {Milliseconds(300), ScriptEvent::Kind::KeyDown, Keys::Space, 0},
        {Milliseconds(350), ScriptEvent::Kind::KeyUp, Keys::Space, 0},
        {Milliseconds(1000), ScriptEvent::Kind::KeyDown, Keys::Pause, 0},
        {Milliseconds(2000), ScriptEvent::Kind::KeyDown, Keys::A, 0},  // ends the pause
        {Milliseconds(2050), ScriptEvent::Kind::KeyUp, Keys::A, 0},
        {Milliseconds(3000), ScriptEvent::Kind::KeyDown, Keys::Esc, 0},
        {Milliseconds(3050), ScriptEvent::Kind::KeyUp, Keys::Esc, 0},
        {Milliseconds(4000), ScriptEvent::Kind::KeyDown, Keys::Enter, 0},
    };
    Match match(events);
    std::vector<MachineTime> points;
    std::vector<MachineTime> refusedInPlay;
    MatchState state;
    match.OnWait = [&] {
        const bool saved = SaveMatch(match.G, state);
        EXPECT_EQ(saved, AtMatchRestorePoint(match.G));
        if (saved)
            points.push_back(match.Pc.Now());
        else if (match.G.Progress == Stage::Playing)
            refusedInPlay.push_back(match.Pc.Now());
    };
    match.Play();
    ASSERT_FALSE(points.empty());
    EXPECT_GE(points.front(), Milliseconds(300));  // none on the title
    EXPECT_LE(points.back(), Milliseconds(3100));  // none on the result screen
    std::size_t inPause = 0;
    for (const MachineTime t : points) inPause += t > Milliseconds(1010) && t < Milliseconds(2000) ? 1 : 0;
    EXPECT_EQ(inPause, 0u);
    // The pause waits in the keyboard handler; a frame's wait for the retrace
    // to end is no restore point either.
    EXPECT_FALSE(refusedInPlay.empty());
}

TEST(MatchStateRefusalTest, ARestoreWithTheClockNotSetBackChangesNothing) {
    Match match(PickupsMatch());
    MatchState early;
    bool checked = false;
    match.OnWait = [&] {
        if (!AtMatchRestorePoint(match.G) || checked) return;
        const MachineTime now = match.Pc.Now();
        if (early.BackBuffer.BlockSize() == 0 && now >= Milliseconds(1000)) {
            ASSERT_TRUE(SaveMatch(match.G, early));
        } else if (early.BackBuffer.BlockSize() != 0 && now >= Milliseconds(2000)) {
            const Everything before = match.Take();
            EXPECT_FALSE(RestoreMatch(match.G, early));
            EXPECT_FALSE(RestoreMatch(match.G, MatchState{}));
            EXPECT_TRUE(match.Take() == before);
            checked = true;
        }
    };
    match.Play();
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace qv
