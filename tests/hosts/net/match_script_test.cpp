#include "hosts/net/match_script.h"

#include <gtest/gtest.h>

#include <variant>

#include "hosts/scripted/key_names.h"
#include "tools/replay/key_script.h"

namespace qv::net {
namespace {

TEST(MatchScript, LinesReadBackAsTheSameEvents) {
    const NetKey events[] = {
        {Milliseconds(250), true, Keys::Space},
        {Milliseconds(1234) + 567891, false, Keys::Up},
        {Milliseconds(2000) + 500000, true, Keys::H},
        {Seconds(3) + 1, false, Keys::Esc},
    };
    EXPECT_EQ(StartLine({7, 5, 0, 9}), "start 07:05:00.09");
    EXPECT_EQ(KeyLine(events[0]), "250 down space");
    EXPECT_EQ(KeyLine(events[1]), "1234.567891 up up");
    EXPECT_EQ(KeyLine(events[2]), "2000.5 down h");

    std::string text = StartLine({7, 5, 0, 9}) + "\n";
    for (const NetKey& e : events) text += KeyLine(e) + "\n";
    const auto parsed = replay::ParseKeyScript(text);
    ASSERT_TRUE(std::holds_alternative<replay::KeyScript>(parsed));
    const auto& script = std::get<replay::KeyScript>(parsed);
    ASSERT_TRUE(script.Start);
    EXPECT_EQ(script.Start->Hundredths, 9);
    ASSERT_EQ(script.Events.size(), std::size(events));
    for (std::size_t i = 0; i < script.Events.size(); ++i) {
        EXPECT_EQ(script.Events[i].When, events[i].When);
        EXPECT_EQ(script.Events[i].Key, events[i].Key);
        EXPECT_EQ(script.Events[i].Type == ScriptEvent::Kind::KeyDown, events[i].Down);
    }
}

}  // namespace
}  // namespace qv::net
