// SPDX-License-Identifier: GPL-2.0-or-later
// A recording reads back as it was written: every event, every key and every
// time to the nanosecond.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "hosts/key_script/key_names.h"
#include "hosts/key_script/key_script.h"

namespace qv {
namespace {

using Kind = ScriptEvent::Kind;

// Each event is checked twice: its own line against fixed text, then as part of one joined script
// that goes through the parser. The first check pins the format, the second that nothing is lost
// in it.
TEST(KeyScriptWriterTest, WritesLinesTheReaderReadsBackExactly) {
    // Event times are nanoseconds while the text counts milliseconds with trailing zeros dropped,
    // so 12'500'000 is written 12.5 and 1 is written 0.000001. A key is written by name where it
    // has one, so scan code 0x0B comes out as "0" and 0x04 as "3"; 0x2A comes out in hex, and the
    // extended 0x52 with E0 in front.
    const std::vector<std::pair<ScriptEvent, const char*>> cases{
        {{0, Kind::KeyDown, Keys::Space, 0}, "0 down space\n"},
        {{1, Kind::KeyUp, Keys::Space, 0}, "0.000001 up space\n"},
        {{12'500'000, Kind::KeyDown, Keys::Up, 0}, "12.5 down up\n"},
        {{1'234'567'891, Kind::KeyDown, Keys::H, 0}, "1234.567891 down h\n"},
        {{2'000'000'000, Kind::KeyUp, PcKey{0x0B}, 0}, "2000 up 0\n"},
        {{2'000'000'000, Kind::KeyDown, PcKey{0x04}, 0}, "2000 down 3\n"},
        {{2'000'000'010, Kind::KeyDown, PcKey{0x2A}, 0}, "2000.00001 down 0x2A\n"},
        {{2'100'000'000, Kind::KeyDown, PcKey{0x52, true}, 0}, "2100 down 0xE052\n"},
        {{2'200'000'000, Kind::KeyDown, PcKey{0x45, false, true}, 0}, "2200 down pause\n"},
        {{2'300'000'000, Kind::Byte, {}, 0xE0}, "2300 byte 0xE0\n"},
        {{2'400'000'000, Kind::Close, {}, 0}, "2400 close\n"},
    };
    std::string script = StartLine(TimeOfDay{7, 5, 9, 30});
    EXPECT_EQ(script, "start 07:05:09.30\n");
    for (const auto& [event, line] : cases) {
        EXPECT_EQ(EventLine(event), line);
        script += EventLine(event);
    }
    EXPECT_EQ(EndLine(2'400'500'001), "2400.500001 end\n");
    script += EndLine(2'400'500'001);
    const auto parsed = ParseKeyScript(script);
    // The message is built only when the assertion fails, so std::get never asks a good parse for
    // its error.
    ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed)) << std::get<ScriptError>(parsed).Message;
    const KeyScript& read = std::get<KeyScript>(parsed);
    ASSERT_TRUE(read.Start);
    EXPECT_EQ(read.Start->Hundredths, 30);
    EXPECT_EQ(read.End, 2'400'500'001);
    ASSERT_EQ(read.Events.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ScriptEvent& want = cases[i].first;
        EXPECT_EQ(read.Events[i].When, want.When) << cases[i].second;
        EXPECT_EQ(read.Events[i].Type, want.Type) << cases[i].second;
        EXPECT_EQ(read.Events[i].Key, want.Key) << cases[i].second;
        EXPECT_EQ(read.Events[i].Byte, want.Byte) << cases[i].second;
    }
}

TEST(KeyScriptWriterTest, EveryMakeCodeHasANameThatReadsBack) {
    for (unsigned code = 1; code <= 0x7F; ++code) {
        for (const bool extended : {false, true}) {
            // The third member stays at its default, so pause is left to the test above.
            const PcKey key{static_cast<std::uint8_t>(code), extended};
            EXPECT_EQ(PcKeyByName(PcKeyName(key)), key) << PcKeyName(key);
        }
    }
    // Low bytes 0x80 and 0x00 lie just outside the loop's range of 1 to 0x7F, one at each end.
    EXPECT_FALSE(PcKeyByName("0xE080"));
    EXPECT_FALSE(PcKeyByName("0xE000"));
}

}  // namespace
}  // namespace qv
