// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/page_build.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace qv::webrtc {
namespace {

std::string NameOf(std::string_view text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return PageBuildName(bytes);
}

// The names the page makes of the same bytes (www/online.js: FNV-1a over
// the module, hex without leading zeros, a dash, the size).
TEST(PageBuild, IsNamedAsThePageNamesIt) {
    EXPECT_EQ(NameOf(""), "811c9dc5-0");
    EXPECT_EQ(NameOf("a"), "e40c292c-1");
    EXPECT_EQ(NameOf("foobar"), "bf9cf968-6");
    // A digest below 0x10000000 is written without its leading zero.
    EXPECT_EQ(NameOf("f8"), "d226273-2");
}

}  // namespace
}  // namespace qv::webrtc
