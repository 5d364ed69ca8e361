// SPDX-License-Identifier: GPL-2.0-or-later
// A key script read as it comes: horizon lines say how far it is known, and
// any cut of the stream into pieces reads as the whole text does.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "hosts/key_script/key_script.h"

namespace qv {
namespace {

using Kind = ScriptEvent::Kind;

constexpr std::string_view Live =
    "start 07:30:00.00\n"
    "0 horizon\n"
    "250 down space   # a comment\r\n"
    "250 horizon\n"
    "250 up space\n"
    "400.5 horizon\n"
    "400.5 horizon\n"
    "900 byte 0xE0\n"
    "1200 horizon\n"
    "5000 close\n"
    "5000.5 end\n";

std::vector<MachineTime> Times(const std::vector<ScriptEvent>& events) {
    std::vector<MachineTime> times;
    for (const ScriptEvent& event : events) times.push_back(event.When);
    return times;
}

TEST(KeyScriptReaderTest, HorizonLinesSayHowFarTheScriptIsKnownAndAddNoEvent) {
    const auto parsed = ParseKeyScript(Live);
    ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed)) << std::get<ScriptError>(parsed).Message;
    const KeyScript& script = std::get<KeyScript>(parsed);
    EXPECT_EQ(Times(script.Events), (std::vector<MachineTime>{250'000'000, 250'000'000, 900'000'000, 5'000'000'000}));
    EXPECT_EQ(script.Events[3].Type, Kind::Close);
    EXPECT_EQ(script.Horizon, 1'200'000'000);
    EXPECT_EQ(script.End, 5'000'500'000);
    EXPECT_EQ(HorizonLine(400'500'000), "400.5 horizon\n");

    // How far it is known, line by line: a horizon, or an event's time.
    struct Step {
        std::string_view Line;
        std::optional<MachineTime> Known;
    };
    const Step steps[] = {
        {"start 07:30:00.00\n", std::nullopt}, {"0 horizon\n", 0},
        {"250 down space\n", 250'000'000},     {"300 horizon\n", 300'000'000},
        {"300 up space\n", 300'000'000},       {"900 byte 0xE0\n", 900'000'000},
        {"950 horizon\n", 950'000'000},
    };
    KeyScriptReader reader;
    for (const Step& step : steps) {
        ASSERT_FALSE(reader.Feed(step.Line)) << step.Line;
        EXPECT_EQ(reader.Known(), step.Known) << step.Line;
    }
}

TEST(KeyScriptReaderTest, AStreamCutAnywhereReadsAsTheWholeText) {
    const std::size_t FirstEventEnd = Live.find('\n', Live.find("250 down")) + 1;
    const KeyScript whole = std::get<KeyScript>(ParseKeyScript(Live));
    for (std::size_t piece = 1; piece <= Live.size(); ++piece) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        KeyScriptReader reader;
        std::vector<ScriptEvent> events;
        for (std::size_t at = 0; at < Live.size(); at += piece) {
            ASSERT_FALSE(reader.Feed(Live.substr(at, piece)));
            for (const ScriptEvent& event : reader.TakeEvents()) events.push_back(event);
            // Nothing is read of a line before its newline.
            if (at + piece < FirstEventEnd) {
                EXPECT_TRUE(events.empty());
            }
        }
        ASSERT_FALSE(reader.Finish());
        EXPECT_EQ(Times(events), Times(whole.Events));
        EXPECT_EQ(reader.Script().Horizon, whole.Horizon);
        EXPECT_EQ(reader.Script().End, whole.End);
        EXPECT_TRUE(reader.Script().Events.empty()) << "taken events are not kept";
    }
}

TEST(KeyScriptReaderTest, TheLastLineWithoutNewlineIsReadWhenTheStreamEnds) {
    KeyScriptReader reader;
    ASSERT_FALSE(reader.Feed("100 down space\n200 hori"));
    EXPECT_EQ(reader.Known(), 100'000'000);
    ASSERT_FALSE(reader.Feed("zon"));
    EXPECT_EQ(reader.Known(), 100'000'000);
    ASSERT_FALSE(reader.Finish());
    EXPECT_EQ(reader.Known(), 200'000'000);
}

TEST(KeyScriptReaderTest, ABadLineStopsTheReadingAndIsSaidAgain) {
    KeyScriptReader reader;
    ASSERT_FALSE(reader.Feed("500 horizon\n"));
    const auto error = reader.Feed("600 down space\n400 horizon\n700 up space\n");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Line, 3U);
    EXPECT_EQ(error->Message, "time 400 is earlier than the event before it");
    EXPECT_EQ(Times(reader.TakeEvents()), (std::vector<MachineTime>{600'000'000}));
    const auto again = reader.Feed("800 close\n");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Line, 3U);
    EXPECT_TRUE(reader.TakeEvents().empty());
    EXPECT_TRUE(reader.Finish());
}

TEST(KeyScriptReaderTest, ALineTooLongIsRefusedBeforeItsNewlineComes) {
    KeyScriptReader reader;
    ASSERT_FALSE(reader.Feed("100 close\n"));
    const std::string piece(1000, '#');
    std::optional<ScriptError> error;
    for (int i = 0; i < 10 && !error; ++i) error = reader.Feed(piece);
    ASSERT_TRUE(error) << "an endless line is held";
    EXPECT_EQ(error->Line, 2U);
    EXPECT_EQ(error->Message, "the line is longer than 4096 bytes");
}

}  // namespace
}  // namespace qv
