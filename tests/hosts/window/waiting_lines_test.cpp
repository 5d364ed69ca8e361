// SPDX-License-Identifier: GPL-2.0-or-later
// What the window says while a match is set up: a host's lines name every
// address it can be reached at in a command that joins it, a match through
// the page's server says each step and shows its link, and the interfaces'
// addresses leave out what another machine cannot reach.

#include "hosts/window/waiting_lines.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "hosts/net/peer_address.h"
#include "hosts/window/reachable_addresses.h"

namespace qv {
namespace {

using Style = ShownLine::Style;

std::vector<std::string> Commands(const std::vector<ShownLine>& lines) {
    std::vector<std::string> commands;
    for (const ShownLine& line : lines)
        if (line.Kind == Style::Command) commands.push_back(line.Text);
    return commands;
}

TEST(WaitingLinesTest, AHostGivesACommandForEachAddress) {
    struct Case {
        std::vector<std::string> Addresses;
        std::vector<std::string> Commands;
    };
    const Case cases[] = {
        {{}, {"quindravolex --join THIS-MACHINE:28620 --code abcd-efgh"}},
        {{"192.168.1.20"}, {"quindravolex --join 192.168.1.20:28620 --code abcd-efgh"}},
        {{"192.168.1.20", "10.8.0.2"},
         {"quindravolex --join 192.168.1.20:28620 --code abcd-efgh",
          "quindravolex --join 10.8.0.2:28620 --code abcd-efgh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Addresses.size());
        const std::vector<ShownLine> lines = HostWaitingLines("abcd-efgh", 28620, c.Addresses);
        EXPECT_EQ(Commands(lines), c.Commands);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), (ShownLine{Style::Heading, "Waiting for the other player"}));
        EXPECT_NE(lines[1].Text.find("abcd-efgh"), std::string::npos) << lines[1].Text;
        EXPECT_NE(lines.back().Text.find("Esc"), std::string::npos) << lines.back().Text;
    }
}

TEST(WaitingLinesTest, TheCommandsAddressReadsBackAsTyped) {
    const std::string command = JoinCommand("10.0.0.7", 40000, "k2m3-n4p5");
    const std::string prefix = "quindravolex --join ";
    ASSERT_EQ(command.rfind(prefix, 0), 0u);
    const std::string address = command.substr(prefix.size(), command.find(' ', prefix.size()) - prefix.size());
    const auto parsed = net::ParsePeerAddress(address);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Host, "10.0.0.7");
    EXPECT_EQ(parsed->Port, 40000);
    EXPECT_EQ(command.substr(command.size() - 16), "--code k2m3-n4p5");
}

TEST(WaitingLinesTest, AJoinerSaysWhomItCalls) {
    const std::vector<ShownLine> lines = JoinWaitingLines("example.test", 28620);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().Kind, Style::Heading);
    EXPECT_NE(lines[1].Text.find("example.test, UDP port 28620"), std::string::npos) << lines[1].Text;
    EXPECT_TRUE(Commands(lines).empty());
}

// A match through the page's server, at each step, as host and as joiner:
// the heading, a sentence that says the step, whether the link is shown,
// and how to leave.
TEST(WaitingLinesTest, AMatchThroughTheServerSaysEachStep) {
    using Stage = LinkWait::Stage;
    const std::string link = "http://198.51.100.1:8320/#join=Ab3_dE-fG9h";
    struct Case {
        Stage At;
        bool Joining;
        std::string Link;
        bool Relayed;
        std::string Why;
        std::string Heading;
        std::string Says;  // in one of the lines
        bool LinkShown;
        std::string Last;
    };
    const std::string giveUp = "Esc or closing the window gives up.";
    const std::string leave = "Esc or closing the window leaves.";
    const Case cases[] = {
        {Stage::Asking, false, "", false, "", "Making an online match", "Asking 198.51.100.1:8320 for a match", false,
         giveUp},
        {Stage::Waiting, false, link, false, "", "Waiting for your friend", "Waiting for your friend to open the link",
         true, giveUp},
        {Stage::Connecting, false, link, false, "", "Connecting to your friend", "Your friend opened the link", true,
         giveUp},
        {Stage::Connected, false, link, false, "", "Connected", "Connected directly", true, giveUp},
        {Stage::Connected, false, link, true, "", "Connected", "through the server's relay", true, giveUp},
        {Stage::Lost, false, link, false, "The match server cannot be reached.", "No online match",
         "The match server cannot be reached.", false, leave},
        {Stage::Asking, true, link, false, "", "Joining your friend's match",
         "Asking 198.51.100.1:8320 for the match Ab3_dE-fG9h", false, giveUp},
        {Stage::Connecting, true, link, false, "", "Connecting to your friend", "Your friend is there", true, giveUp},
        {Stage::Connected, true, link, true, "", "Connected", "through the server's relay", true, giveUp},
        {Stage::Lost, true, link, false, "", "No online match", "The connection to your friend was lost.", false,
         leave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Heading + " / " + c.Says);
        const std::vector<ShownLine> lines = LinkWaitingLines({.At = c.At,
                                                               .Joining = c.Joining,
                                                               .Server = "198.51.100.1:8320",
                                                               .Link = c.Link,
                                                               .Relayed = c.Relayed,
                                                               .Why = c.Why});
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), (ShownLine{Style::Heading, c.Heading}));
        EXPECT_TRUE(std::any_of(lines.begin() + 1, lines.end(), [&](const ShownLine& line) {
            return line.Kind == Style::Text && line.Text.find(c.Says) != std::string::npos;
        }));
        EXPECT_EQ(Commands(lines), c.LinkShown ? std::vector<std::string>{link} : std::vector<std::string>{});
        EXPECT_EQ(lines.back(), (ShownLine{Style::Text, c.Last}));
    }
}

TEST(WaitingLinesTest, TheCodeIsWhatFollowsTheLinksJoinMark) {
    EXPECT_EQ(LinkCode("http://198.51.100.1:8320/#join=Ab3_dE-fG9h"), "Ab3_dE-fG9h");
    EXPECT_EQ(LinkCode("https://example.test/games/quindravolex/#join=k2m3n4p5q6r"), "k2m3n4p5q6r");
    EXPECT_EQ(LinkCode("https://example.test/"), "");
    EXPECT_EQ(LinkCode(""), "");
}

// A list of interfaces as getifaddrs makes it.
class Interfaces {
public:
    void Add(const char* name, unsigned flags, sa_family_t family, const char* address) {
        ifaddrs& entry = Entries.at(Count);
        sockaddr_in& socket = Addresses.at(Count);
        if (Count > 0) Entries[Count - 1].ifa_next = &entry;
        ++Count;
        entry.ifa_name = const_cast<char*>(name);
        entry.ifa_flags = flags;
        if (family == AF_UNSPEC) return;
        socket.sin_family = family;
        if (address != nullptr) inet_pton(AF_INET, address, &socket.sin_addr);
        entry.ifa_addr = reinterpret_cast<sockaddr*>(&socket);
    }
    const ifaddrs* List() const { return Count > 0 ? &Entries[0] : nullptr; }

private:
    std::array<ifaddrs, 8> Entries{};
    std::array<sockaddr_in, 8> Addresses{};
    std::size_t Count = 0;
};

TEST(ReachableAddressesTest, OnlyTheUpInterfacesIPv4AddressesOtherThanLoopbackEachOnce) {
    Interfaces interfaces;
    interfaces.Add("lo", IFF_UP | IFF_LOOPBACK, AF_INET, "127.0.0.1");
    interfaces.Add("eth0", IFF_UP, AF_INET, "192.168.1.20");
    interfaces.Add("eth0", IFF_UP, AF_INET6, nullptr);
    interfaces.Add("wlan0", 0, AF_INET, "192.168.7.3");  // down
    interfaces.Add("tun0", IFF_UP, AF_UNSPEC, nullptr);  // no address
    interfaces.Add("wg0", IFF_UP, AF_INET, "10.8.0.2");
    interfaces.Add("eth0:1", IFF_UP, AF_INET, "192.168.1.20");
    EXPECT_EQ(ReachableAddresses(interfaces.List()), (std::vector<std::string>{"192.168.1.20", "10.8.0.2"}));
    EXPECT_TRUE(ReachableAddresses(nullptr).empty());
}

}  // namespace
}  // namespace qv
