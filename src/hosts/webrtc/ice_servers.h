// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The STUN and TURN servers the page's server hands out, as a page's
// RTCPeerConnection takes them ([{"urls": ..., "username", "credential"}]),
// written as GStreamer's webrtcbin takes them: one STUN server,
// stun://HOST:PORT, and TURN servers as turn://USER:PASSWORD@HOST:PORT,
// the credential escaped (the server's usernames hold a colon).

#include <string>
#include <string_view>
#include <vector>

namespace qv::webrtc {

struct IceSetup {
    std::string Stun;  // empty for none
    std::vector<std::string> Turn;
    friend bool operator==(const IceSetup&, const IceSetup&) = default;
};

// The servers of `json`, a list as the server sends it; what is not a
// server's entry, or names no stun:, stuns:, turn: or turns: address, is
// left out (the page's browser would refuse it the same way).
IceSetup ReadIceServers(std::string_view json);

}  // namespace qv::webrtc
