// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/ice_servers.h"

#include <gtest/gtest.h>

namespace qv::webrtc {
namespace {

struct IceCase {
    const char* Name;
    const char* Json;
    IceSetup Expected;
};

void PrintTo(const IceCase& c, std::ostream* os) { *os << c.Name; }

class IceServersTest : public testing::TestWithParam<IceCase> {};

TEST_P(IceServersTest, AreWrittenAsWebrtcbinTakesThem) {
    EXPECT_EQ(ReadIceServers(GetParam().Json), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, IceServersTest,
    testing::Values(
        // As the page's server hands them out: STUN before a partner came,
        // then TURN with a credential of this side's own.
        IceCase{"stun_only", R"([{"urls":["stun:10.0.0.1:3478"]}])", {"stun://10.0.0.1:3478", {}}},
        IceCase{"stun_and_turn",
                R"([{"urls":["stun:10.0.0.1:3478"]},{"urls":["turn:10.0.0.1:3478?transport=udp","turns:t.example:5349"],
                    "username":"1767312000:9f3a","credential":"a+b/c="}])",
                {"stun://10.0.0.1:3478",
                 {"turn://1767312000%3A9f3a:a%2Bb%2Fc%3D@10.0.0.1:3478?transport=udp",
                  "turns://1767312000%3A9f3a:a%2Bb%2Fc%3D@t.example:5349"}}},
        // One STUN server is all webrtcbin takes: the first.
        IceCase{"first_stun", R"([{"urls":"stun:a.example"},{"urls":["stun:b.example"]}])", {"stun://a.example", {}}},
        IceCase{"turn_without_credential", R"([{"urls":["turn:10.0.0.1:3478"]}])", {}},
        IceCase{"other_schemes",
                R"([{"urls":["http://x/","stunx:y","stun:","turn"],"username":"u","credential":"p"}])",
                {}},
        IceCase{"wrong_types",
                R"([{"urls":7},{"urls":[1,null]},"stun:x",{"urls":["turn:x"],"username":5,
                    "credential":"p"}])",
                {}},
        IceCase{"no_list", R"({"urls":["stun:x"]})", {}}, IceCase{"no_json", "stun:x", {}}, IceCase{"empty", "[]", {}}),
    [](const testing::TestParamInfo<IceCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qv::webrtc
