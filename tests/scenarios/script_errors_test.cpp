// A bad script or command line is reported and nothing is run; an output that
// cannot be written fails the run.

#include <gtest/gtest.h>

#include <fstream>

#include "tool_run.h"

namespace qv::test {
namespace {

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(ScriptErrorsTest, EachBadLineIsNamedAndNothingRuns) {
    struct Case {
        const char* Script;
        int Line;
        const char* Message;
    };
    const Case cases[] = {
        {"100 press space\n", 1, "unknown event 'press' (down, up, byte or close)"},
        {"100 down\n", 1, "'down' needs a key"},
        {"100 up banana\n", 1, "unknown key 'banana'"},
        {"100 down 0x80\n", 1, "unknown key '0x80'"},
        {"100 down SPACE\n", 1, "unknown key 'SPACE'"},
        {"100 byte\n", 1, "'byte' needs a value 0x00 to 0xFF"},
        {"100 byte 0x100\n", 1, "'0x100' is not a byte 0x00 to 0xFF"},
        {"100 byte 255\n", 1, "'255' is not a byte 0x00 to 0xFF"},
        {"soon down space\n", 1, "'soon' is not a time in milliseconds"},
        {"-5 down space\n", 1, "'-5' is not a time in milliseconds"},
        {"1.2345678 close\n", 1, "'1.2345678' is not a time in milliseconds"},
        {"99999999999 close\n", 1, "'99999999999' is not a time in milliseconds"},
        {"100\n", 1, "the time is not followed by down, up, byte or close"},
        {"100 close now\n", 1, "unexpected 'now' at the end of the line"},
        {"100 down space space\n", 1, "unexpected 'space' at the end of the line"},
        {"# first\n\n200 close\n100 close\n", 4, "time 100 is earlier than the event before it"},
        {"100 down space\nstart 12:00:00.00\n", 2, "'start' must be the first event line"},
        {"start 12:00:00.00\nstart 12:00:00.00\n", 2, "'start' must be the first event line"},
        {"start\n", 1, "'start' needs a time of day HH:MM:SS.CC"},
        {"start 24:00:00.00\n", 1, "'24:00:00.00' is not a time of day HH:MM:SS.CC"},
        {"start 12:60:00.00\n", 1, "'12:60:00.00' is not a time of day HH:MM:SS.CC"},
        {"start 12:00:00\n", 1, "'12:00:00' is not a time of day HH:MM:SS.CC"},
        {"start 12:00:00.00 sharp\n", 1, "unexpected 'sharp' at the end of the line"},
    };
    const auto dir = FreshOutputDir(TestName());
    const auto script = dir / "bad.qvs";
    const auto trace = dir / "trace.jsonl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        std::ofstream(script, std::ios::trunc) << c.Script;
        std::filesystem::remove(trace);
        const ToolResult tool = RunReplayTool({script.string(), "--trace", trace.string()});
        EXPECT_EQ(tool.Status, 2);
        EXPECT_EQ(tool.Errors, script.string() + ":" + std::to_string(c.Line) + ": " + c.Message + "\n");
        EXPECT_FALSE(std::filesystem::exists(trace)) << "the script was run";
    }
}

TEST(ScriptErrorsTest, ABadCommandLineShowsTheUsage) {
    const auto dir = FreshOutputDir(TestName());
    const auto script = dir / "ok.qvs";
    std::ofstream(script) << "100 close\n";
    const std::string s = script.string();
    const std::vector<std::vector<std::string>> cases{
        {},
        {s, s},
        {s, "--trace"},
        {s, "--trace", "a", "--trace", "b"},
        {s, "--png", "100"},
        {s, "--png", "later:x.png"},
        {s, "--png", "100:"},
        {s, "--until", "soon"},
        {s, "--until", "1", "--until", "2"},
        {s, "--scale", "9"},
        {s, "--verbose"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        const ToolResult tool = RunReplayTool(args);
        EXPECT_EQ(tool.Status, 2);
        EXPECT_NE(tool.Errors.find("usage: quindravolex-replay SCRIPT"), std::string::npos) << tool.Errors;
    }
}

TEST(ScriptErrorsTest, UnreadableInputAndUnwritableOutputFail) {
    const auto dir = FreshOutputDir(TestName());
    const auto script = dir / "ok.qvs";
    std::ofstream(script) << "100 close\n";
    const auto nowhere = dir / "no" / "such" / "folder";
    struct Case {
        std::vector<std::string> Args;
        int Status;
        std::string Message;
    };
    const std::vector<Case> cases{
        {{(dir / "missing.qvs").string()}, 2, "cannot read the script"},
        {{script.string(), "--trace", (nowhere / "t.jsonl").string()}, 3, "cannot open the trace"},
        {{script.string(), "--png", "50:" + (nowhere / "p.png").string()}, 3, "cannot write the PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        const ToolResult tool = RunReplayTool(c.Args);
        EXPECT_EQ(tool.Status, c.Status);
        EXPECT_NE(tool.Errors.find(c.Message), std::string::npos) << tool.Errors;
    }
}

}  // namespace
}  // namespace qv::test
