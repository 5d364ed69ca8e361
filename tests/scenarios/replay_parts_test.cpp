// The replay tool's parts that decide what a run means: the key script, the
// command line and which frame a screenshot shows.

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "hosts/scripted/key_names.h"
#include "hosts/scripted/key_script.h"
#include "tools/replay/replay_options.h"
#include "tools/replay/screen_capture.h"

namespace qv::replay {
namespace {

using Kind = ScriptEvent::Kind;

TEST(KeyScriptTest, ReadsEventsStartTimeCommentsAndLineEndings) {
    const auto parsed = ParseKeyScript(
        "# a comment line\r\n"
        "\n"
        "   start 7:05:09.30   # inline comment\r\n"
        "0 down space\n"
        "12.5 up space\r\n"
        "12.5 down 0x2a\n"
        "100.000001\tbyte 0xE0\n"
        "2000 down right\n"
        "2000 close");
    ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed)) << std::get<ScriptError>(parsed).Message;
    const KeyScript& script = std::get<KeyScript>(parsed);
    ASSERT_TRUE(script.Start);
    EXPECT_EQ(script.Start->Hours, 7);
    EXPECT_EQ(script.Start->Minutes, 5);
    EXPECT_EQ(script.Start->Seconds, 9);
    EXPECT_EQ(script.Start->Hundredths, 30);

    const auto& events = script.Events;
    const std::array<ScriptEvent, 6> expected{{
        {0, Kind::KeyDown, Keys::Space, 0},
        {12'500'000, Kind::KeyUp, Keys::Space, 0},
        {12'500'000, Kind::KeyDown, PcKey{0x2A}, 0},
        {100'000'001, Kind::Byte, {}, 0xE0},
        {2'000'000'000, Kind::KeyDown, Keys::Right, 0},
        {2'000'000'000, Kind::Close, {}, 0},
    }};
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].When, expected[i].When) << "event " << i;
        EXPECT_EQ(events[i].Type, expected[i].Type) << "event " << i;
        EXPECT_EQ(events[i].Key, expected[i].Key) << "event " << i;
        EXPECT_EQ(events[i].Byte, expected[i].Byte) << "event " << i;
    }
}

TEST(KeyScriptTest, NoStartLineMeansTheDefaultTimeOfDay) {
    const auto parsed = ParseKeyScript("# nothing but a comment\n");
    ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed));
    EXPECT_FALSE(std::get<KeyScript>(parsed).Start);
    EXPECT_TRUE(std::get<KeyScript>(parsed).Events.empty());
}

TEST(KeyScriptTest, MillisecondsAreDigitsWithUpToSixDecimals) {
    struct Case {
        std::string_view Text;
        std::optional<MachineTime> Expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"1500", Milliseconds(1500)},
        {"0.5", 500'000},
        {"2.000001", 2'000'001},
        {"1000000000", LatestTime},
        {"1000000000.000001", std::nullopt},
        {"99999999999", std::nullopt},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1.1234567", std::nullopt},
        {"1e3", std::nullopt},
        {"+5", std::nullopt},
        {"-5", std::nullopt},
        {"5ms", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseMilliseconds(c.Text), c.Expected) << "'" << c.Text << "'";
}

TEST(ReplayOptionsTest, ReadsEveryOptionInAnyOrder) {
    const std::array<std::string_view, 10> args{"--png",   "2000:b.png", "--until", "9000.5", "run.qvs",
                                                "--trace", "t.jsonl",    "--png",   "100:a:b.png", "--scale"};
    const auto missingScale = ParseOptions(args);
    EXPECT_TRUE(std::holds_alternative<std::string>(missingScale));

    const std::array<std::string_view, 11> full{"--png",   "2000:b.png", "--until", "9000.5", "run.qvs", "--trace",
                                                "t.jsonl", "--png",      "100:a:b.png", "--scale", "3"};
    const auto parsed = ParseOptions(full);
    ASSERT_TRUE(std::holds_alternative<ReplayOptions>(parsed)) << std::get<std::string>(parsed);
    const ReplayOptions& options = std::get<ReplayOptions>(parsed);
    EXPECT_EQ(options.Script, "run.qvs");
    EXPECT_EQ(options.Trace, "t.jsonl");
    EXPECT_EQ(options.Until, 9'000'500'000);
    EXPECT_EQ(options.Scale, 3);
    ASSERT_EQ(options.Pngs.size(), 2u);
    EXPECT_EQ(options.Pngs[0].When, Milliseconds(2000));
    EXPECT_EQ(options.Pngs[0].Path, "b.png");
    EXPECT_EQ(options.Pngs[1].When, Milliseconds(100));
    EXPECT_EQ(options.Pngs[1].Path, "a:b.png");  // only the first colon separates
}

// A frame is visible from the moment it is shown until the next one is.
TEST(ScreenCaptureTest, EachMomentGetsTheLastFrameShownAtOrBeforeIt) {
    struct Case {
        MachineTime When;
        std::optional<std::uint8_t> Frame;  // the first pixel of the frame seen, none if none
    };
    const Case cases[] = {
        {Milliseconds(5), std::nullopt},  // before anything was shown
        {Milliseconds(10), 2},            // two frames at 10: the later one
        {Milliseconds(15), 2},
        {Milliseconds(20), 3},
        {Milliseconds(29), 3},
        {Milliseconds(500), 4},  // after the last frame: it stays visible
    };
    std::vector<PngRequest> requests;
    for (const Case& c : cases) requests.push_back({c.When, std::to_string(c.When)});
    // Given in reverse order: the capture sorts them by time.
    std::reverse(requests.begin(), requests.end());

    ScreenCapture capture(requests);
    VideoMemory screen{};
    const DacColours dac{};
    const std::array<std::pair<MachineTime, std::uint8_t>, 4> shown{
        {{Milliseconds(10), 1}, {Milliseconds(10), 2}, {Milliseconds(20), 3}, {Milliseconds(30), 4}}};
    for (const auto& [when, pixel] : shown) {
        screen[0] = pixel;
        capture.Shown(screen, dac, when);
    }
    capture.Finish();

    ASSERT_EQ(capture.Screens().size(), std::size(cases));
    for (const CapturedScreen& captured : capture.Screens()) {
        const Case& c = *std::find_if(std::begin(cases), std::end(cases),
                                      [&](const Case& k) { return k.When == captured.Request.When; });
        ASSERT_EQ(captured.Captured, c.Frame.has_value()) << captured.Request.Path;
        if (c.Frame) {
            EXPECT_EQ(captured.Screen[0], *c.Frame) << captured.Request.Path;
        }
    }
}

}  // namespace
}  // namespace qv::replay
