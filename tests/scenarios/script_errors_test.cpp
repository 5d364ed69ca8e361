// SPDX-License-Identifier: GPL-2.0-or-later
// A bad script or command line is reported and nothing is run; an output that
// cannot be written fails the run and leaves its path as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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
        {"100 press space\n", 1, "unknown event 'press' (down, up, byte, close, horizon or end)"},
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
        {"100\n", 1, "the time is not followed by down, up, byte, close, horizon or end"},
        {"100 close\n200 end\n300 close\n", 3, "nothing may follow the 'end' line"},
        {"200 close\n100 end\n", 2, "time 100 is earlier than the event before it"},
        {"100 end now\n", 1, "unexpected 'now' at the end of the line"},
        {"soon end\n", 1, "'soon' is not a time in milliseconds"},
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
        {"100 horizon now\n", 1, "unexpected 'now' at the end of the line"},
        {"soon horizon\n", 1, "'soon' is not a time in milliseconds"},
        {"200 horizon\n100 horizon\n", 2, "time 100 is earlier than the horizon before it"},
        {"200 close\n100 horizon\n", 2, "time 100 is earlier than the event before it"},
        {"200 horizon\n100 down space\n", 2, "time 100 is earlier than the horizon before it"},
        {"200 horizon\n100 end\n", 2, "time 100 is earlier than the horizon before it"},
        {"100 end\n200 horizon\n", 2, "nothing may follow the 'end' line"},
        {"0 horizon\nstart 12:00:00.00\n", 2, "'start' must be the first event line"},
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
        EXPECT_EQ(tool.Errors,
                  "quindravolex-replay: " + script.string() + ":" + std::to_string(c.Line) + ": " + c.Message + "\n");
        EXPECT_FALSE(std::filesystem::exists(trace)) << "the script was run";
    }
}

TEST(ScriptErrorsTest, ABadCommandLineShowsTheUsage) {
    const auto dir = FreshOutputDir(TestName());
    const auto script = dir / "ok.qvs";
    std::ofstream(script) << "100 close\n";
    std::filesystem::create_symlink(script.filename(), dir / "script_link");
    std::filesystem::create_hard_link(script, dir / "script_hard_link");
    const std::string s = script.string();
    const std::string out = (dir / "out").string();
    struct Case {
        std::vector<std::string> Args;
        std::string Reason;
    };
    const std::vector<Case> cases{
        {{}, "no script given"},
        {{s, s}, "more than one script given"},
        {{s, "--trace"}, "--trace needs a value"},
        {{s, "--png"}, "--png needs a value"},
        {{s, "--trace", "a", "--trace", "b"}, "--trace given twice"},
        {{s, "--png", "100"}, "--png wants MS:FILE, not '100'"},
        {{s, "--png", "later:x.png"}, "--png wants MS:FILE, not 'later:x.png'"},
        {{s, "--png", "100:"}, "--png wants MS:FILE, not '100:'"},
        {{s, "--until", "soon"}, "--until wants a time in milliseconds, not 'soon'"},
        {{s, "--until", "1", "--until", "2"}, "--until given twice"},
        {{s, "--scale", "9"}, "--scale wants 1 to 4, not '9'"},
        {{s, "--verbose"}, "unknown option '--verbose'"},
        // One output in two places would keep only the last.
        {{s, "--trace", out, "--png", "100:" + out}, "--trace and --png both name '" + out + "'"},
        {{s, "--trace", out, "--png", "100:" + (dir / "." / "out").string()}, "--trace and --png both name"},
        {{s, "--png", "100:" + out, "--png", "200:" + out}, "two --png name '" + out + "'"},
        // An output onto the script would replace it, through a link too.
        {{s, "--png", "500:" + s}, "--png names the script '" + s + "'"},
        {{s, "--trace", s}, "--trace names the script '" + s + "'"},
        {{s, "--trace", (dir / "script_link").string()}, "--trace names the script"},
        {{s, "--png", "1:" + (dir / "script_hard_link").string()}, "--png names the script"},
        // Untrusted bytes are escaped and a long token is cut.
        {{s, "--until", "\x1b[2J\x07"}, "--until wants a time in milliseconds, not '\\x1B[2J\\x07'"},
        {{s, "--scale", std::string(100000, '7')},
         "--scale wants 1 to 4, not '7777777777777777777777777777777777777777...'\n"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.Args) shown += a.substr(0, 60) + " ";
        SCOPED_TRACE(shown);
        const ToolResult tool = RunReplayTool(c.Args);
        EXPECT_EQ(tool.Status, 2);
        EXPECT_EQ(tool.Errors.find("quindravolex-replay: " + c.Reason.substr(0, 20)), 0u) << tool.Errors;
        EXPECT_NE(tool.Errors.find(c.Reason), std::string::npos) << tool.Errors;
        EXPECT_NE(tool.Errors.find("\nusage: quindravolex-replay SCRIPT"), std::string::npos) << tool.Errors;
        EXPECT_LT(tool.Errors.size(), 300u);
        EXPECT_FALSE(std::filesystem::exists(out)) << "the script was run";
        EXPECT_EQ(ReadWholeFile(script), "100 close\n");
    }
}

TEST(ScriptErrorsTest, VersionPrintsTheToolsNameAndVersion) {
    const ToolResult tool = RunReplayTool({"--version"});
    EXPECT_EQ(tool.Status, 0);
    EXPECT_EQ(tool.Output.find("quindravolex-replay "), 0u) << tool.Output;
    EXPECT_EQ(tool.Errors, "");
}

TEST(ScriptErrorsTest, HelpPrintsTheUsageAndExitsWithZero) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"--help"}, {"x.qvs", "--help"}}) {
        SCOPED_TRACE(args.back());
        const ToolResult tool = RunReplayTool(args);
        EXPECT_EQ(tool.Status, 0);
        EXPECT_EQ(tool.Output.find("usage: quindravolex-replay SCRIPT [--trace FILE] [--png MS:FILE]..."), 0u);
        for (const char* option : {"--trace FILE", "--png MS:FILE", "--until MS", "--scale N", "-h, --help"})
            EXPECT_NE(tool.Output.find(option), std::string::npos) << option;
        EXPECT_EQ(tool.Errors, "");
    }
}

// A recording cut short (no end line) leaves the game running after its last
// event: the default limit stops it and says why; an --until asked for it.
TEST(ScriptErrorsTest, ARunStoppedByTheDefaultLimitSaysWhy) {
    const std::string cut = "printf 'start 12:00:00.00\\n250 down space\\n300 up space\\n' |";
    const ToolResult stopped = RunReplayTool({"/dev/stdin"}, cut);
    EXPECT_EQ(stopped.Status, 124);
    EXPECT_EQ(stopped.Errors,
              "quindravolex-replay: /dev/stdin: the game still ran 10 minutes after the script's last event and was "
              "stopped there (the script has no end line: a recording cut short)\n");
    const ToolResult asked = RunReplayTool({"/dev/stdin", "--until", "5000"}, cut);
    EXPECT_EQ(asked.Status, 124);
    EXPECT_EQ(asked.Errors, "");
}

// Only a readable regular file or a pipe of a sane size is read as a script.
TEST(ScriptErrorsTest, WhatIsNotAScriptIsRefusedWithItsReason) {
    const auto dir = FreshOutputDir(TestName());
    const auto trace = dir / "trace.jsonl";
    const auto longLine = dir / "long_line.qvs";
    std::ofstream(longLine) << "100 close\n# " << std::string(5000, '-') << "\n";
    const auto huge = dir / "huge.qvs";
    std::ofstream(huge) << "100 close\n";
    std::filesystem::resize_file(huge, std::uintmax_t{513} << 20);  // sparse: no disk used
    const auto fifo = dir / "fifo.qvs";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string Script;
        std::string Shell;  // before the tool on the command line
        std::string Message;
    };
    const std::vector<Case> cases{
        {(dir / "missing.qvs").string(), "", ": cannot read the script: No such file or directory\n"},
        {dir.string(), "", ": cannot read the script: it is a directory\n"},
        {"/dev/zero", "", ": cannot read the script: it is a device, not a regular file or a pipe\n"},
        {huge.string(), "", ": cannot read the script: it is larger than 512 MiB\n"},
        {"/dev/stdin", "head -c 600000000 /dev/zero |", ": cannot read the script: it is larger than 512 MiB\n"},
        {longLine.string(), "", ":2: the line is longer than 4096 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        std::filesystem::remove(trace);
        const ToolResult tool = RunReplayTool({c.Script, "--trace", trace.string()}, c.Shell);
        EXPECT_EQ(tool.Status, 2);
        EXPECT_EQ(tool.Errors, "quindravolex-replay: " + c.Script + c.Message);
        EXPECT_FALSE(std::filesystem::exists(trace)) << "the script was run";
    }

    // A pipe is a script: from the standard input, and from a named pipe.
    const ToolResult piped = RunReplayTool({"/dev/stdin", "--trace", trace.string()}, "printf '100 close\\n' |");
    EXPECT_EQ(piped.Status, 0) << piped.Errors;
    const ToolResult named = RunReplayTool({fifo.string()}, "(printf '100 close\\n' >" + fifo.string() + " &) ;");
    EXPECT_EQ(named.Status, 0) << named.Errors;
}

// An output that cannot be written fails the run with 3, and whatever was at
// its path stays as it was.
TEST(ScriptErrorsTest, AFailedOutputLeavesItsPathAsItWas) {
    const auto dir = FreshOutputDir(TestName());
    const auto script = dir / "ok.qvs";
    std::ofstream(script) << "100 down space\n200 up space\n5000 close\n";
    const auto nowhere = dir / "no" / "such" / "folder";
    const auto full = dir / "full";  // a link to a device that is always full
    std::filesystem::create_symlink("/dev/full", full);
    const auto kept = dir / "kept";
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::vector<std::string> Args;
        std::string Shell;
        std::string Message;
    };
    const std::string k = kept.string();
    const std::vector<Case> cases{
        {{"--trace", (nowhere / "t.jsonl").string()}, "", "cannot open the trace for writing: No such file"},
        {{"--png", "50:" + (nowhere / "p.png").string()}, "", "cannot write the PNG: No such file"},
        {{"--trace", (dir / "folder").string()}, "", "cannot open the trace for writing: it is a directory"},
        {{"--png", "1000:" + (dir / "folder").string()}, "", "cannot write the PNG: it is a directory"},
        {{"--png", "1000:" + full.string()}, "", "full: cannot write the PNG: No space left on device"},
        {{"--trace", full.string()}, "", "full: cannot write the trace: No space left on device"},
        {{"--png", "1000:" + k, "--scale", "4"}, "ulimit -f 8;", "kept: cannot write the PNG: File too large"},
        {{"--trace", k}, "ulimit -f 8;", "kept: cannot write the trace: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        std::ofstream(kept, std::ios::trunc) << "what was there";
        std::vector<std::string> args{script.string()};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const ToolResult tool = RunReplayTool(args, c.Shell);
        EXPECT_EQ(tool.Status, 3);
        EXPECT_NE(tool.Errors.find(c.Message), std::string::npos) << tool.Errors;
        EXPECT_EQ(ReadWholeFile(kept), "what was there");
        EXPECT_TRUE(std::filesystem::is_symlink(full));
        EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
        // No temporary file is left behind.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

// A stop signal removes the temporary file of an output being written, and
// ends the tool as the signal does.
TEST(ScriptErrorsTest, AStopSignalLeavesNoTemporaryFile) {
    const auto dir = FreshOutputDir(TestName());
    const auto script = dir / "long.qvs";
    std::ofstream(script) << "100 down space\n";
    const auto hidden = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().front() == '.') return true;
        return false;
    };
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t tool = ::fork();
        ASSERT_GE(tool, 0);
        if (tool == 0) {
            // Days of machine time: the tool is still writing when the signal comes.
            ::execl(QV_REPLAY_TOOL, QV_REPLAY_TOOL, script.c_str(), "--until", "900000000", "--trace",
                    (dir / "trace.jsonl").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 2000 && !hidden(); ++i) ::usleep(5000);
        EXPECT_TRUE(hidden()) << "no temporary file appeared";
        ::kill(tool, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(tool, &status, 0), tool);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_FALSE(hidden()) << "a temporary file was left behind";
        EXPECT_FALSE(std::filesystem::exists(dir / "trace.jsonl"));
    }
}

// A written output replaces the file, keeps its mode and any link to it.
TEST(ScriptErrorsTest, AnOutputReplacesTheFileThroughItsLink) {
    const auto dir = FreshOutputDir(TestName());
    const auto script = dir / "ok.qvs";
    std::ofstream(script) << "5000 close\n";
    const auto target = dir / "target.png";
    std::ofstream(target) << "old";
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    const auto link = dir / "link.png";
    std::filesystem::create_symlink(target.filename(), link);
    const ToolResult tool = RunReplayTool({script.string(), "--png", "1000:" + link.string()});
    ASSERT_EQ(tool.Status, 0) << tool.Errors;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(target).substr(1, 3), "PNG");
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
}

}  // namespace
}  // namespace qv::test
