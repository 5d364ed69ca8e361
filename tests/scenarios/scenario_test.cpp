// SPDX-License-Identifier: GPL-2.0-or-later
// Whole matches played by the replay tool from the key scripts beside this
// file, checked through the trace it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tool_run.h"
#include "trace_reader.h"

namespace qv::test {
namespace {

// The display's refresh, and the timer's tick at the divisor the game sets.
constexpr double RefreshMs = 800.0 * 449 / 25'175;
constexpr double TickMs = 34'090 / 1'193.18;

struct Replay {
    ToolResult Tool;
    Trace Frames;
};

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

Replay RunScript(const std::filesystem::path& script, std::vector<std::string> extra = {},
                 const std::string& outputName = TestName()) {
    const auto dir = FreshOutputDir(outputName);
    const auto trace = dir / "trace.jsonl";
    std::vector<std::string> args{script.string(), "--trace", trace.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Replay replay;
    replay.Tool = RunReplayTool(args);
    replay.Frames = ReadTrace(ReadWholeFile(trace));
    return replay;
}

// However the run ended, the machine is back in text mode with the standard
// timer rate and its own handlers.
void ExpectMachineGivenBack(const TraceEnd& end) {
    EXPECT_EQ(end.VideoMode, 3);
    EXPECT_EQ(end.TimerDivisor, 0);
    EXPECT_TRUE(end.VectorsRestored);
}

// Frames are numbered from 0 without gaps, in time order, and go through the
// screens in order: title, play, result, each at most once.
void ExpectFramesInOrder(const Trace& trace) {
    const std::vector<std::string> order{"title", "play", "result"};
    std::size_t screen = 0;
    for (std::size_t i = 0; i < trace.Frames.size(); ++i) {
        const TraceFrame& f = trace.Frames[i];
        EXPECT_EQ(f.Frame, i);
        if (i > 0) {
            EXPECT_GE(f.Ms, trace.Frames[i - 1].Ms) << "frame " << i;
        }
        while (screen < order.size() && order[screen] != f.Screen) ++screen;
        ASSERT_LT(screen, order.size()) << "frame " << i << " on screen " << f.Screen << " out of order";
    }
    if (!trace.Frames.empty()) {
        EXPECT_LE(trace.Frames.back().Ms, trace.End.Ms);
    }
}

TEST(ScenarioTest, EscEndsTheMatch) {
    const Replay run = RunScript(ScenarioScript("esc_ends_match.qvs"));
    ASSERT_EQ(run.Tool.Status, 0) << run.Tool.Errors;
    ExpectFramesInOrder(run.Frames);
    EXPECT_EQ(run.Frames.End.Exit, 0);
    ExpectMachineGivenBack(run.Frames.End);

    // The black frame of the mode set, then the title, both at once.
    const auto title = run.Frames.On("title");
    ASSERT_EQ(title.size(), 2u);
    EXPECT_EQ(title[0].Ms, 0.0);

    const auto play = run.Frames.On("play");
    ASSERT_GT(play.size(), 2u);
    EXPECT_GT(play.front().Ms, 200);
    EXPECT_LT(play.front().Ms, 200 + 2 * RefreshMs);
    EXPECT_EQ(play.front().Cars[0].X, 50);
    EXPECT_EQ(play.front().Cars[0].Y, 150);
    EXPECT_EQ(play.front().Cars[1].X, 260);
    EXPECT_EQ(play.front().Cars[1].Y, 10);
    EXPECT_EQ(play.front().Cars[1].Heading, 10);
    // Driving up for 300 ms moved car 1 up, three pixels a tick.
    EXPECT_EQ(play.back().Cars[0].X, 50);
    EXPECT_LT(play.back().Cars[0].Y, 150);
    EXPECT_EQ((150 - play.back().Cars[0].Y) % 3, 0);

    // One frame a refresh (to the trace's thousandths of a millisecond), and
    // as many ticks between two frames as whole tick periods fit in the time
    // between them, or one more: a rate 1 % off is many ticks out by the end.
    for (std::size_t i = 0; i < play.size(); ++i) {
        const double since = play[i].Ms - play.front().Ms;
        EXPECT_NEAR(since, static_cast<double>(i) * RefreshMs, 0.002) << "frame " << play[i].Frame;
        const auto whole = static_cast<std::int64_t>(since / TickMs);
        const auto ticks = static_cast<std::int64_t>(play[i].Ticks - play.front().Ticks);
        EXPECT_TRUE(ticks == whole || ticks == whole + 1)
            << ticks << " ticks in " << since << " ms, frame " << play[i].Frame;
    }

    // Esc ends play at the next end test; its keystroke satisfies the first
    // read, the press of A at 4000 the second.
    const auto result = run.Frames.On("result");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_GT(result[0].Ms, 3000);
    EXPECT_LT(result[0].Ms, 3000 + 2 * RefreshMs);
    EXPECT_DOUBLE_EQ(run.Frames.End.Ms, 4000);
}

TEST(ScenarioTest, AnEnergyRunningOutEndsTheMatch) {
    const Replay run = RunScript(ScenarioScript("energy_out.qvs"));
    ASSERT_EQ(run.Tool.Status, 0) << run.Tool.Errors;
    ExpectFramesInOrder(run.Frames);
    ExpectMachineGivenBack(run.Frames.End);

    const auto play = run.Frames.On("play");
    ASSERT_FALSE(play.empty());
    std::int64_t firstLoss = -1;  // the tick count at the first unit lost
    for (std::size_t i = 1; i < play.size(); ++i) {
        const TraceCar& before = play[i - 1].Cars[0];
        const TraceCar& car = play[i].Cars[0];
        EXPECT_LE(car.Energy, before.Energy) << "frame " << play[i].Frame;
        EXPECT_GE(car.Energy, before.Energy - 1) << "one unit a contact, frame " << play[i].Frame;
        if (car.Energy < before.Energy && firstLoss < 0) firstLoss = static_cast<std::int64_t>(play[i].Ticks);
        if (i + 1 < play.size()) {
            EXPECT_GT(car.Energy, 0) << "play went on after energy 0";
        }
        // Pushed back from the barrier that starts at x 137, never through it.
        EXPECT_LT(car.X, 137);
        EXPECT_EQ(play[i].Cars[1].Energy, 128);
    }
    EXPECT_EQ(play.back().Cars[0].Energy, 0);  // the frame of energy 0 is shown
    EXPECT_EQ(play.back().Cars[0].Heading, 6);
    EXPECT_EQ(play.back().Cars[0].Y, 150);
    // The tick drives the car in again after each push back: one unit a tick.
    ASSERT_GT(firstLoss, 0);
    EXPECT_EQ(static_cast<std::int64_t>(play.back().Ticks) - firstLoss, 127);

    // Up is still held: its waiting keystroke is two characters, which end
    // both reads as soon as the result screen is shown.
    const auto result = run.Frames.On("result");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_DOUBLE_EQ(result[0].Ms, play.back().Ms);
    EXPECT_DOUBLE_EQ(run.Frames.End.Ms, result[0].Ms);
    EXPECT_EQ(run.Frames.End.Exit, 0);
}

TEST(ScenarioTest, BothCarsCollectItems) {
    const Replay run = RunScript(ScenarioScript("pickups.qvs"));
    ASSERT_EQ(run.Tool.Status, 0) << run.Tool.Errors;
    ExpectFramesInOrder(run.Frames);

    const auto play = run.Frames.On("play");
    std::array<std::vector<double>, 2> pickups;
    for (std::size_t i = 1; i < play.size(); ++i) {
        const TraceFrame& before = play[i - 1];
        const TraceFrame& now = play[i];
        const bool moved = now.BonusCell != before.BonusCell || now.BonusX != before.BonusX ||
                           now.BonusY != before.BonusY;
        bool scored = false;
        for (std::size_t p = 0; p < 2; ++p) {
            const int gain = now.Cars[p].Score - before.Cars[p].Score;
            if (gain == 0) continue;
            scored = true;
            pickups[p].push_back(now.Ms);
            // Points by the collected item's kind; a new item in the same frame.
            EXPECT_EQ(gain, (before.BonusKind + 1) * 100) << "frame " << now.Frame;
            EXPECT_TRUE(moved) << "frame " << now.Frame;
        }
        EXPECT_EQ(moved, scored) << "the item moves only when collected, frame " << now.Frame;
    }
    ASSERT_EQ(pickups[0].size(), 1u);
    ASSERT_EQ(pickups[1].size(), 1u);
    EXPECT_LT(pickups[0][0], pickups[1][0]);
    EXPECT_EQ(run.Frames.End.Exit, 0);
    ExpectMachineGivenBack(run.Frames.End);
}

TEST(ScenarioTest, TheTitleScreenIgnoresEveryKeyButSpace) {
    const Replay run = RunScript(ScenarioScript("title_ignores_keys.qvs"));
    ASSERT_EQ(run.Tool.Status, 0) << run.Tool.Errors;
    ExpectFramesInOrder(run.Frames);

    // Shown once and never redrawn, whatever the keys did.
    const auto title = run.Frames.On("title");
    ASSERT_EQ(title.size(), 2u);
    EXPECT_EQ(title.back().Ms, 0.0);
    const auto play = run.Frames.On("play");
    ASSERT_FALSE(play.empty());
    EXPECT_GT(play.front().Ms, 5000);
    EXPECT_LT(play.front().Ms, 5000 + 2 * RefreshMs);
    // The tick ran under the title: Right held there turned car 1, and play
    // starts with that heading.
    EXPECT_NE(play.front().Cars[0].Heading, 0);
    EXPECT_EQ(play.front().Cars[0].X, 50);
    EXPECT_EQ(play.front().Cars[0].Y, 150);
    EXPECT_EQ(run.Frames.End.Exit, 0);
    EXPECT_DOUBLE_EQ(run.Frames.End.Ms, 8000);
}

TEST(ScenarioTest, ClosingTheWindowGivesTheMachineBack) {
    struct Case {
        const char* Script;
        double CloseMs;
        const char* LastScreen;
    };
    const Case cases[] = {
        {"close_on_title.qvs", 1500, "title"},
        {"close_in_play.qvs", 2000, "play"},
        {"close_on_result.qvs", 3000, "result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        const Replay run = RunScript(ScenarioScript(c.Script), {}, TestName() + "_" + c.Script);
        EXPECT_EQ(run.Tool.Status, 0) << run.Tool.Errors;
        ExpectFramesInOrder(run.Frames);
        EXPECT_EQ(run.Frames.End.Exit, 0);
        EXPECT_NEAR(run.Frames.End.Ms, c.CloseMs, 0.001);
        ExpectMachineGivenBack(run.Frames.End);
        ASSERT_FALSE(run.Frames.Frames.empty());
        EXPECT_EQ(run.Frames.Frames.back().Screen, c.LastScreen);
    }
}

TEST(ScenarioTest, OneArrowPressEndsAResultScreenWithNothingWaiting) {
    struct Case {
        const char* Script;
        double PressMs;
    };
    const Case cases[] = {
        {"arrow_after_energy_out.qvs", 9000},
        {"arrow_after_esc.qvs", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        const Replay run = RunScript(ScenarioScript(c.Script), {}, TestName() + "_" + c.Script);
        ASSERT_EQ(run.Tool.Status, 0) << run.Tool.Errors;
        const auto result = run.Frames.On("result");
        ASSERT_EQ(result.size(), 1u);
        // The result screen waited for the press: nothing satisfied its read.
        EXPECT_LT(result[0].Ms, c.PressMs - 500);
        EXPECT_NEAR(run.Frames.End.Ms, c.PressMs + 1, 0.001);  // the arrow's second byte, 1 ms on
        EXPECT_EQ(run.Frames.End.Exit, 0);
        ExpectMachineGivenBack(run.Frames.End);
    }
}

TEST(ScenarioTest, TimeLimitsStopTheRunWith124) {
    const auto dir = FreshOutputDir(TestName() + "_scripts");
    const auto idle = dir / "idle_title.qvs";
    std::ofstream(idle) << "200 down q\n";
    struct Case {
        std::filesystem::path Script;
        std::vector<std::string> Extra;
        double StopMs;
    };
    const Case cases[] = {
        {ScenarioScript("pickups.qvs"), {"--until", "1000"}, 1000},
        {ScenarioScript("energy_out.qvs"), {"--until", "2500.25"}, 2500.25},
        {idle, {}, 200 + 600'000},  // ten minutes after the last event
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script.string());
        const Replay run = RunScript(c.Script, c.Extra, TestName() + std::to_string(n++));
        EXPECT_EQ(run.Tool.Status, 124) << run.Tool.Errors;
        EXPECT_EQ(run.Frames.End.Exit, 124);
        EXPECT_NEAR(run.Frames.End.Ms, c.StopMs, 0.001);
        ExpectMachineGivenBack(run.Frames.End);
    }
}

// The size a PNG's header gives.
std::pair<unsigned, unsigned> PngSize(const std::string& bytes) {
    const auto word = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
        return value;
    };
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    return {word(16), word(20)};
}

TEST(ScenarioTest, TheSameScriptGivesTheSameBytes) {
    std::array<std::string, 2> traces;
    std::array<std::string, 2> pictures;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto dir = FreshOutputDir(TestName() + std::to_string(i));
        const auto trace = dir / "trace.jsonl";
        const ToolResult tool =
            RunReplayTool({ScenarioScript("pickups.qvs").string(), "--trace", trace.string(), "--png",
                           "100:" + (dir / "title.png").string(), "--png", "6200:" + (dir / "play.png").string(),
                           "--png", "6600:" + (dir / "result.png").string()});
        ASSERT_EQ(tool.Status, 0) << tool.Errors;
        traces[i] = ReadWholeFile(trace);
        for (const char* name : {"title.png", "play.png", "result.png"}) pictures[i] += ReadWholeFile(dir / name);
    }
    EXPECT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(pictures[0], pictures[1]);
}

// `script` as a live stream writes it: a horizon before and after every
// event, and one well past the last event of a script without an end line.
std::string WithHorizons(const std::string& script) {
    std::istringstream lines(script);
    std::string withHorizons;
    std::string last = "0";
    bool ended = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string when;
        std::string action;
        words >> when >> action;
        const bool timed = !when.empty() && when != "start" && when[0] != '#';
        if (timed) withHorizons += when + " horizon\n";
        withHorizons += line + "\n";
        if (timed && action != "end") withHorizons += when + " horizon  # nothing before it is to come\n";
        if (timed) last = when;
        ended = ended || action == "end";
    }
    if (!ended) withHorizons += std::to_string(std::stod(last) + 5000) + " horizon\n";
    return withHorizons;
}

TEST(ScenarioTest, HorizonLinesChangeNothingInARun) {
    const auto dir = FreshOutputDir(TestName());
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QV_SCENARIO_DIR)) {
        if (entry.path().extension() != ".qvs") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++scripts;
        const auto live = dir / entry.path().filename();
        std::ofstream(live) << WithHorizons(ReadWholeFile(entry.path()));
        std::array<std::string, 2> traces;
        std::array<int, 2> status{};
        for (std::size_t i = 0; i < 2; ++i) {
            const auto trace = dir / ("trace" + std::to_string(i) + ".jsonl");
            const auto tool = RunReplayTool({(i == 0 ? entry.path() : live).string(), "--trace", trace.string()});
            status[i] = tool.Status;
            traces[i] = ReadWholeFile(trace);
        }
        EXPECT_EQ(status[0], status[1]);
        EXPECT_FALSE(traces[0].empty());
        EXPECT_TRUE(traces[0] == traces[1]) << "the traces differ";
    }
    EXPECT_GT(scripts, 0);
}

TEST(ScenarioTest, TheStartTimeSeedsTheItemPlacement) {
    const auto dir = FreshOutputDir(TestName() + "_scripts");
    std::array<int, 2> firstCell{};
    const std::array<const char*, 2> starts{"", "start 23:59:59.99\n"};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto script = dir / ("start" + std::to_string(i) + ".qvs");
        std::ofstream(script) << starts[i] << "100 down space\n500 down esc\n600 down up\n";
        const Replay run = RunScript(script, {}, TestName() + std::to_string(i));
        ASSERT_EQ(run.Tool.Status, 0) << run.Tool.Errors;
        const auto play = run.Frames.On("play");
        ASSERT_FALSE(play.empty());
        firstCell[i] = play.front().BonusCell * 10000 + play.front().BonusX * 100 + play.front().BonusY;
    }
    EXPECT_NE(firstCell[0], firstCell[1]);
}

TEST(ScenarioTest, ScreenshotsShowTheFrameVisibleAtTheirMoment) {
    const auto dir = FreshOutputDir(TestName());
    // The result screen of pickups.qvs shows from about 6506 ms; the program
    // ends at 7000 ms.
    const std::vector<std::pair<std::string, std::string>> shots{
        {"0", "at_start"}, {"150", "title"}, {"3000", "play"}, {"6600", "result"}, {"20000", "after_end"},
    };
    std::vector<std::string> args{ScenarioScript("pickups.qvs").string()};
    for (const auto& [ms, name] : shots) {
        args.push_back("--png");
        args.push_back(ms + ":" + (dir / (name + ".png")).string());
    }
    const ToolResult tool = RunReplayTool(args);
    ASSERT_EQ(tool.Status, 0) << tool.Errors;
    const auto png = [&](const std::string& name) { return ReadWholeFile(dir / (name + ".png")); };

    // The title is shown at 0 ms, right after the black mode-set frame.
    EXPECT_EQ(png("at_start"), png("title"));
    EXPECT_NE(png("title"), png("play"));
    EXPECT_NE(png("play"), png("result"));
    // After the switch to text mode the last graphics frame stays the picture.
    EXPECT_EQ(png("result"), png("after_end"));
    EXPECT_EQ(PngSize(png("play")), std::make_pair(320u, 200u));

    const ToolResult scaled = RunReplayTool({ScenarioScript("pickups.qvs").string(), "--scale", "2", "--png",
                                             "3000:" + (dir / "play_scaled.png").string()});
    ASSERT_EQ(scaled.Status, 0) << scaled.Errors;
    EXPECT_EQ(PngSize(png("play_scaled")), std::make_pair(640u, 400u));
}

}  // namespace
}  // namespace qv::test
