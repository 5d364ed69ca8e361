// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How a page names its build to the other page, before the game's own
// greeting: a digest of the game's module as its server serves it (FNV-1a,
// 32 bits, in hex, then the size). The window names the build of the page
// its server serves; the game's greeting then compares the game itself.

#include <cstdint>
#include <span>
#include <string>

namespace qv::webrtc {

std::string PageBuildName(std::span<const std::uint8_t> module);

}  // namespace qv::webrtc
