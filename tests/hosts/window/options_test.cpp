// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace qv {
namespace {

struct OptionCase {
    const char* Name;
    std::vector<const char*> Args;
    int ExitCode;           // -1: the game runs
    const char* Printed;    // on the standard output
    const char* Complaint;  // on the standard error
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.Name; }

class WindowOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(WindowOptionsTest, EndsOrRunsAsAsked) {
    const OptionCase& c = GetParam();
    std::ostringstream out;
    std::ostringstream err;
    const auto read = ReadWindowOptions(c.Args, out, err);
    if (c.ExitCode < 0) {
        ASSERT_TRUE(std::holds_alternative<WindowOptions>(read)) << err.str();
    } else {
        ASSERT_TRUE(std::holds_alternative<EndAtOnce>(read));
        EXPECT_EQ(std::get<EndAtOnce>(read).ExitCode, c.ExitCode);
    }
    EXPECT_NE(out.str().find(c.Printed), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(c.Complaint), std::string::npos) << err.str();
    // A complaint is one line.
    if (!err.str().empty()) {
        EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str();
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, WindowOptionsTest,
    testing::Values(
        OptionCase{"none", {}, -1, "", ""}, OptionCase{"help", {"--help"}, 0, "Alt+Enter", ""},
        OptionCase{"short_help", {"-h"}, 0, "quindravolex(6)", ""},
        OptionCase{"version", {"--version"}, 0, "quindravolex 1.", ""},
        OptionCase{"unknown_option", {"--fast"}, 2, "", "--fast"},
        OptionCase{"stray_argument", {"level2"}, 2, "", "level2"},
        OptionCase{"tick_log_without_file", {"--tick-log"}, 2, "", "--tick-log"},
        OptionCase{"tick_log", {"--tick-log", "ticks.txt"}, -1, "", ""},
        OptionCase{"help_names_the_pads", {"--help"}, 0, "--swap-pads", ""},
        OptionCase{"help_lists_record", {"--help"}, 0, "--record", ""},
        OptionCase{"help_lists_watch", {"--help"}, 0, "--watch", ""},
        OptionCase{"help_lists_trace", {"--help"}, 0, "testing aid", ""},
        OptionCase{"record_without_file", {"--record"}, 2, "", "--record"},
        OptionCase{"record_and_watch", {"--record", "a.qvs", "--watch", "b.qvs"}, 2, "", "excludes"},
        OptionCase{"help_names_the_port", {"--help"}, 0, "UDP 28620", ""},
        OptionCase{"host_and_join", {"--host", "--join", "a", "--code", "abcd-efgh"}, 2, "", "--host"},
        OptionCase{"join_without_host", {"--join"}, 2, "", "--join"},
        OptionCase{"join_bad_port", {"--join", "a:0", "--code", "abcd-efgh"}, 2, "", "a:0"},
        OptionCase{"join_without_code", {"--join", "a"}, 2, "", "--code"},
        OptionCase{"join_bad_code", {"--join", "a", "--code", "abc0-efgh"}, 2, "", "abc0-efgh"},
        OptionCase{"code_without_join", {"--host", "--code", "abcd-efgh"}, 2, "", "--code"},
        OptionCase{"lockstep_hosting", {"--host", "--lockstep"}, -1, "", ""},
        // The joiner runs the clock its host chose.
        OptionCase{"lockstep_joining", {"--join", "a", "--code", "abcd-efgh", "--lockstep"}, 2, "", "--host"},
        OptionCase{"lockstep_alone", {"--lockstep"}, 2, "", "--host"},
        OptionCase{"host_bad_port", {"--host", "70000"}, 2, "", "70000"},
        OptionCase{"host_named_address", {"--host", "example.org:4000"}, 2, "", "example.org"},
        OptionCase{"watch_online", {"--watch", "b.qvs", "--join", "a", "--code", "abcd-efgh"}, 2, "", "excludes"},
        // A bad argument's control bytes never reach the terminal.
        OptionCase{"control_bytes_escaped", {"--bogus\x1b[31m"}, 2, "", "--bogus\\x1B[31m"},
        OptionCase{"join_control_bytes_escaped",
                   {"--join", "h\x1b]0;x\a:99999", "--code", "abcd-efgh"},
                   2,
                   "",
                   "not 'h\\x1B]0;x\\x07:99999'"},
        OptionCase{"help_names_values_once", {"--help"}, 0, "--host [[ADDRESS:]PORT]", ""},
        OptionCase{"help_lists_exit_statuses", {"--help"}, 0, "6 after", ""},
        OptionCase{"help_lists_online", {"--help"}, 0, "--online URL", ""},
        OptionCase{"help_lists_join_link", {"--help"}, 0, "--join-link LINK", ""},
        OptionCase{"online_and_host", {"--online", "http://s/", "--host"}, 2, "", "excludes"},
        OptionCase{"join_link_and_join",
                   {"--join-link", "http://s/#join=aB3_-x9Zq0w", "--join", "a", "--code", "abcd-efgh"},
                   2,
                   "",
                   "excludes"},
        OptionCase{"online_and_join_link", {"--online", "http://s/", "--join-link", "http://s/"}, 2, "", "excludes"},
        OptionCase{"lockstep_through_the_server",
                   {"--online", "http://s/", "--lockstep"},
                   HasWebRtc() ? -1 : 2,
                   "",
                   HasWebRtc() ? "" : "no WebRTC"},
        OptionCase{"lockstep_joining_by_link",
                   {"--join-link", "http://s/#join=aB3_-x9Zq0w", "--lockstep"},
                   2,
                   "",
                   "--host or --online"},
        OptionCase{"online_watched", {"--watch", "b.qvs", "--online", "http://s/"}, 2, "", "excludes"}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.Name); });

// Through the page's server: taken as given where the build has WebRTC
// (the address is read once the game has it), refused in one line where not.
TEST(WindowOptions, ThroughTheServerOnlyWithWebRtc) {
    for (const auto& args : {std::vector<const char*>{"--online", "http://127.0.0.1:8320/"},
                             std::vector<const char*>{"--join-link", "http://127.0.0.1:8320/#join=aB3_-x9Zq0w"}}) {
        std::ostringstream out;
        std::ostringstream err;
        const auto read = ReadWindowOptions(args, out, err);
        if (HasWebRtc()) {
            ASSERT_TRUE(std::holds_alternative<WindowOptions>(read)) << err.str();
            const WindowOptions& options = std::get<WindowOptions>(read);
            EXPECT_EQ(args[0] == std::string("--online") ? options.Online : options.JoinLink, args[1]);
        } else {
            ASSERT_TRUE(std::holds_alternative<EndAtOnce>(read));
            EXPECT_EQ(std::get<EndAtOnce>(read).ExitCode, ExitBadCommandLine);
            EXPECT_EQ(err.str(), std::string("quindravolex: this build has no WebRTC, so it cannot play ") + args[0] +
                                     " (build it with -DQV_WEBRTC=ON, as ./play does)\n");
        }
    }
}

// The help is for people: none of the option parser's own annotations.
TEST(WindowOptions, HelpShowsNoParserAnnotations) {
    std::ostringstream out;
    std::ostringstream err;
    ReadWindowOptions(std::vector<const char*>{"--help"}, out, err);
    for (const char* raw : {"Excludes:", ":INT", "TEXT", "=28620", "[1 - 65535]"})
        EXPECT_EQ(out.str().find(raw), std::string::npos) << raw << " in\n" << out.str();
}

TEST(WindowOptions, OnlineTakesTheDefaultPortUnlessGiven) {
    std::ostringstream out;
    std::ostringstream err;
    const auto read = [&](std::vector<const char*> args) {
        return std::get<WindowOptions>(ReadWindowOptions(args, out, err));
    };
    EXPECT_FALSE(read({}).HostAt);
    EXPECT_FALSE(read({}).Join);
    EXPECT_FALSE(read({"--host"}).Lockstep);
    EXPECT_TRUE(read({"--host", "--lockstep"}).Lockstep);
    EXPECT_EQ(read({"--host"}).HostAt->Port, 28620);
    EXPECT_EQ(read({"--host"}).HostAt->Host, "");
    EXPECT_EQ(read({"--host", "4000"}).HostAt->Port, 4000);
    EXPECT_EQ(read({"--host", "--swap-pads"}).HostAt->Port, 28620);
    const auto bound = read({"--host", "192.0.2.7:4000"}).HostAt;
    EXPECT_EQ(bound->Host, "192.0.2.7");
    EXPECT_EQ(bound->Port, 4000);
    EXPECT_EQ(read({"--host", "192.0.2.7"}).HostAt->Port, 28620);
    const auto joining = read({"--join", "example.org", "--code", "ABCDEFGH"});
    ASSERT_TRUE(joining.Join);
    EXPECT_EQ(joining.Join->Host, "example.org");
    EXPECT_EQ(joining.Join->Port, 28620);
    EXPECT_EQ(std::string(joining.Code.begin(), joining.Code.end()), "abcdefgh");
    EXPECT_EQ(read({"--join", "192.0.2.7:4000", "--code", "abcd-efgh"}).Join->Port, 4000);
}

TEST(WindowOptions, SwapPadsIsOffUnlessGiven) {
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<const char*> none{};
    const std::vector<const char*> swap{"--swap-pads"};
    EXPECT_FALSE(std::get<WindowOptions>(ReadWindowOptions(none, out, err)).SwapPads);
    EXPECT_TRUE(std::get<WindowOptions>(ReadWindowOptions(swap, out, err)).SwapPads);
}

TEST(WindowOptions, EachOptionNamesItsFile) {
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<const char*> args{"--tick-log", "ticks.txt",   "--record",      "match.qvs",
                                        "--trace",    "trace.jsonl", "--shown-trace", "shown.jsonl"};
    const auto read = ReadWindowOptions(args, out, err);
    ASSERT_TRUE(std::holds_alternative<WindowOptions>(read)) << err.str();
    const auto& options = std::get<WindowOptions>(read);
    EXPECT_EQ(options.TickLog, "ticks.txt");
    EXPECT_EQ(options.Record, "match.qvs");
    EXPECT_EQ(options.Trace, "trace.jsonl");
    EXPECT_EQ(options.ShownTrace, "shown.jsonl");
    EXPECT_EQ(options.Watch, "");
    const std::vector<const char*> watch{"--watch", "match.qvs"};
    const auto watched = ReadWindowOptions(watch, out, err);
    ASSERT_TRUE(std::holds_alternative<WindowOptions>(watched)) << err.str();
    EXPECT_EQ(std::get<WindowOptions>(watched).Watch, "match.qvs");
}

}  // namespace
}  // namespace qv
