// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/page_build.h"

#include <cstdio>

namespace qv::webrtc {

std::string PageBuildName(std::span<const std::uint8_t> module) {
    std::uint32_t hash = 0x811c9dc5U;
    for (const std::uint8_t byte : module) hash = (hash ^ byte) * 0x01000193U;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(hash));
    return std::string(hex) + "-" + std::to_string(module.size());
}

}  // namespace qv::webrtc
