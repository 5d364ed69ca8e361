// SPDX-License-Identifier: GPL-2.0-or-later
// The replay tool's parts that decide what a run means: the key script, the
// command line and which frame a screenshot shows.

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "hosts/key_script/key_names.h"
#include "hosts/key_script/key_script.h"
#include "hosts/key_script/shown_text.h"
#include "hosts/scripted/scripted_host.h"
#include "tools/replay/replay_options.h"
#include "tools/replay/screen_capture.h"
#include "trace/trace_writer.h"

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
    const std::array<std::string_view, 10> args{"--png",   "2000:b.png", "--until", "9000.5",      "run.qvs",
                                                "--trace", "t.jsonl",    "--png",   "100:a:b.png", "--scale"};
    const auto missingScale = ParseOptions(args);
    EXPECT_TRUE(std::holds_alternative<std::string>(missingScale));

    const std::array<std::string_view, 11> full{"--png",   "2000:b.png", "--until",     "9000.5",  "run.qvs", "--trace",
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

// The trace gives each car where the frame drew it, the rest as it is now.
TEST(TraceWriterTest, CarsAreLoggedAsDrawn) {
    ScriptedHost host;
    Machine pc(host);
    Game game(pc);
    game.Progress = Stage::Playing;
    game.Drawn = {{{50, 147, 1}, {260, 10, 10}}};
    PlayerCar& car = game.State.Players[0];
    car.X = 50;
    car.Y = 144;
    car.Heading = 2;  // a tick after the drawing
    car.DriveForward = 1;
    car.Energy = 127;
    const std::string line = trace::FrameLine(game, 7, Milliseconds(1000));
    EXPECT_NE(line.find(R"("cars":[{"x":50,"y":147,"heading":1,"forward":1,"energy":127,"score":0},)"
                        R"({"x":260,"y":10,"heading":10,)"),
              std::string::npos)
        << line;
}

TEST(ShownTextTest, ControlBytesAreEscapedAndLongTokensCut) {
    struct Case {
        std::string_view Token;
        std::string_view Shown;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"plain", "'plain'"},
        {"\\x41", "'\\\\x41'"},   // a backslash cannot forge an escape
        {"a\0b"sv, "'a\\x00b'"},  // NUL
        {"\x1b[2J\x1b]0;title\x07", "'\\x1B[2J\\x1B]0;title\\x07'"},
        {"tab\there\r\n\x7f", "'tab\\x09here\\x0D\\x0A\\x7F'"},
        {"gr\xc3\xbc\xc3\x9f", "'gr\xc3\xbc\xc3\x9f'"},  // UTF-8 letters stay
        {"\xc2\x9b"
         "31m",
         "'\\xC2\\x9B31m'"},                    // a C1 control: CSI
        {"\xff\xfe\xc3", "'\\xFF\\xFE\\xC3'"},  // not UTF-8
        {"\xe0\x80\xaf", "'\\xE0\\x80\\xAF'"},  // an overlong '/'
        {"0123456789012345678901234567890123456789", "'0123456789012345678901234567890123456789'"},
        {"0123456789012345678901234567890123456789X", "'0123456789012345678901234567890123456789...'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Quoted(c.Token), c.Shown);
    EXPECT_EQ(Quoted(std::string(10'000'000, 'x')).size(), 45u);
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
        {Milliseconds(15), 2},           {Milliseconds(20), 3},
        {Milliseconds(29), 3},           {Milliseconds(500), 4},  // after the last frame: it stays visible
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
        ASSERT_EQ(captured.Frame.has_value(), c.Frame.has_value()) << captured.Request.Path;
        if (c.Frame) {
            EXPECT_EQ(capture.Frames().at(*captured.Frame).Screen[0], *c.Frame) << captured.Request.Path;
        }
    }
    // Frames 2, 3 and 4, each kept once for the requests that see it.
    EXPECT_EQ(capture.Frames().size(), 3u);
}

// However many requests see one moment, the frame is copied once.
TEST(ScreenCaptureTest, ManyRequestsOfOneFrameShareOneCopy) {
    const std::vector<PngRequest> requests(20000, PngRequest{Milliseconds(15), "same"});
    ScreenCapture capture(requests);
    VideoMemory screen{};
    for (std::uint8_t pixel = 1; pixel <= 3; ++pixel) {
        screen[0] = pixel;
        capture.Shown(screen, DacColours{}, Milliseconds(10) * pixel);
    }
    capture.Finish();
    ASSERT_EQ(capture.Frames().size(), 1u);
    EXPECT_EQ(capture.Frames()[0].Screen[0], 1);
    for (const CapturedScreen& captured : capture.Screens()) ASSERT_EQ(captured.Frame, 0u);
}

}  // namespace
}  // namespace qv::replay
