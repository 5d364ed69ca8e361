// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How an online match ended, beside its line and exit code: what a host
// words for its player in its own way (the page), so that a reworded line
// changes nothing there.

#include <cstdint>

namespace qv::net {

enum class MatchEnd : std::uint8_t {
    Played,          // this side ended it: played to its end, or left
    OtherLeft,       // the other player left (its farewell came)
    ConnectionLost,  // the peer fell silent, or its wire went
    BadMessage,      // the peer sent what this game cannot read
    OtherVersion,    // the two games differ
    Disagreed,       // the two machines' matches differ
    NoStart,         // no match was agreed on in time
};

// The end's name, for a host that keys its words by it: "played",
// "other-left", "connection-lost", "bad-message", "other-version",
// "disagreed", "no-start".
constexpr const char* MatchEndName(MatchEnd end) {
    switch (end) {
        case MatchEnd::Played: return "played";
        case MatchEnd::OtherLeft: return "other-left";
        case MatchEnd::ConnectionLost: return "connection-lost";
        case MatchEnd::BadMessage: return "bad-message";
        case MatchEnd::OtherVersion: return "other-version";
        case MatchEnd::Disagreed: return "disagreed";
        case MatchEnd::NoStart: return "no-start";
    }
    return "no-start";
}

}  // namespace qv::net
