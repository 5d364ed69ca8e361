// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window host's command line. The game itself reads no options: these
// belong to the host around it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <variant>

#include "hosts/net/peer_address.h"
#include "hosts/net/protocol.h"

namespace qv {

struct WindowOptions {
    // Where to record the match as a key script; empty for none.
    std::string Record;
    // A key script to play instead of the keyboard; empty for none.
    std::string Watch;
    // Online play: host a match on this address (empty for every one of
    // this machine) and UDP port, or join the one at Join with its code.
    std::optional<net::PeerAddress> HostAt;
    std::optional<net::PeerAddress> Join;
    net::JoinCode Code{};
    // Online play through the page's server (WebRTC builds only): a new
    // match at the page's address Online, or the one of a page's link
    // JoinLink; empty for none. The address is read once the game has it.
    std::string Online;
    std::string JoinLink;
    // The host runs the match in lockstep (each key acting after the input
    // delay) rather than on the rollback clock: a measuring aid.
    bool Lockstep = false;
    // Measuring aid: where to log when each timer tick was served; empty for none.
    std::string TickLog;
    // The first pad plugged in drives car 2 rather than car 1.
    bool SwapPads = false;
    // Testing aid: where to write the replay tool's frame trace; empty for none.
    std::string Trace;
    // Testing aid: where to write the trace of the frames actually shown
    // (online, the guesses put right later too); empty for none.
    std::string ShownTrace;
};

// The command line asked to end at once: after --help or --version (0), or
// for a bad command line (2), having said why in one line.
struct EndAtOnce {
    int ExitCode;
};

inline constexpr int ExitBadCommandLine = 2;

// Whether this build plays online through the page's server (QV_WEBRTC).
bool HasWebRtc();

// Reads the arguments after the program's name; help and version go to
// `out`, what is wrong to `err`.
std::variant<WindowOptions, EndAtOnce> ReadWindowOptions(std::span<const char* const> args, std::ostream& out,
                                                         std::ostream& err);

}  // namespace qv
