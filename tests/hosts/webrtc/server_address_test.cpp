// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/server_address.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::webrtc {
namespace {

struct AddressCase {
    const char* Name;
    const char* Text;
    bool Joining;
    const char* Page;  // null: refused, with Complaint in the line
    const char* Signal;
    const char* Module;
    bool RelayOnly;
    const char* Code;
    const char* Complaint;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.Name; }

class ServerAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressTest, IsReadAsThePageReadsItsOwn) {
    const AddressCase& c = GetParam();
    const auto read = ParseServerAddress(c.Text, c.Joining);
    if (c.Page == nullptr) {
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        const std::string& line = std::get<std::string>(read);
        EXPECT_NE(line.find(c.Complaint), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        return;
    }
    ASSERT_TRUE(std::holds_alternative<ServerAddress>(read)) << std::get<std::string>(read);
    const ServerAddress& server = std::get<ServerAddress>(read);
    EXPECT_EQ(server.Page, c.Page);
    EXPECT_EQ(server.Signal, c.Signal);
    EXPECT_EQ(server.Module, c.Module);
    EXPECT_EQ(server.RelayOnly, c.RelayOnly);
    EXPECT_EQ(server.Code, c.Code);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServerAddressTest,
    testing::Values(
        AddressCase{"local_server", "http://127.0.0.1:8320/", false, "http://127.0.0.1:8320/",
                    "ws://127.0.0.1:8320/signal", "http://127.0.0.1:8320/quindravolex.wasm", false, "", ""},
        AddressCase{"no_path", "http://127.0.0.1:8320", false, "http://127.0.0.1:8320/", "ws://127.0.0.1:8320/signal",
                    "http://127.0.0.1:8320/quindravolex.wasm", false, "", ""},
        // The socket is at the host's /signal, the module beside the page.
        AddressCase{"page_in_a_folder", "https://games.example.org/qv/index.html?relay", false,
                    "https://games.example.org/qv/index.html", "wss://games.example.org/signal",
                    "https://games.example.org/qv/quindravolex.wasm", true, "", ""},
        AddressCase{"ipv6", "http://[::1]:8000/", false, "http://[::1]:8000/", "ws://[::1]:8000/signal",
                    "http://[::1]:8000/quindravolex.wasm", false, "", ""},
        AddressCase{"link", "http://10.0.0.5:8320/#join=aB3_-x9Zq0w", true, "http://10.0.0.5:8320/",
                    "ws://10.0.0.5:8320/signal", "http://10.0.0.5:8320/quindravolex.wasm", false, "aB3_-x9Zq0w", ""},
        AddressCase{"relay_link", "http://10.0.0.5:8320/?relay#join=aB3_-x9Zq0w", true, "http://10.0.0.5:8320/",
                    "ws://10.0.0.5:8320/signal", "http://10.0.0.5:8320/quindravolex.wasm", true, "aB3_-x9Zq0w", ""},
        AddressCase{"no_scheme", "127.0.0.1:8320", false, nullptr, "", "", false, "", "'127.0.0.1:8320'"},
        AddressCase{"other_scheme", "ftp://127.0.0.1/", false, nullptr, "", "", false, "", "http://SERVER/"},
        AddressCase{"no_host", "http:///x", false, nullptr, "", "", false, "", "--online"},
        AddressCase{"credentials", "http://me:secret@127.0.0.1/", false, nullptr, "", "", false, "", "--online"},
        AddressCase{"link_without_code", "http://127.0.0.1/", true, nullptr, "", "", false, "", "#join=CODE"},
        AddressCase{"link_with_short_code", "http://127.0.0.1/#join=abc", true, nullptr, "", "", false, "",
                    "not a match's code"},
        AddressCase{"link_with_odd_code", "http://127.0.0.1/#join=abc%2Fdefghi", true, nullptr, "", "", false, "",
                    "not a match's code"},
        AddressCase{"online_with_link", "http://127.0.0.1/#join=aB3_-x9Zq0w", false, nullptr, "", "", false, "",
                    "--join-link"},
        // Control bytes of the argument never reach the terminal.
        AddressCase{"control_bytes", "http://\x1b[31m/", false, nullptr, "", "", false, "", "\\x1B[31m"}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.Name); });

TEST(ServerAddress, TheLinkMadeIsTheOneJoined) {
    const auto server = std::get<ServerAddress>(ParseServerAddress("https://games.example.org/qv/?relay", false));
    const std::string link = JoinLink(server, "Zz0_-Zz0_-Z");
    EXPECT_EQ(link, "https://games.example.org/qv/#join=Zz0_-Zz0_-Z");
    const auto joined = std::get<ServerAddress>(ParseServerAddress(link, true));
    EXPECT_EQ(joined.Code, "Zz0_-Zz0_-Z");
    EXPECT_EQ(joined.Signal, server.Signal);
}

}  // namespace
}  // namespace qv::webrtc
