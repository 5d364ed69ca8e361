// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An online match over ENet: the host takes callers on a UDP port and agrees
// on a match with the one that greets with the match's code and this game;
// the joiner calls it. Both speak the handshake of match_agreement.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/net/enet_link.h"
#include "hosts/net/session.h"

namespace qv::net {

struct HostSettings {
    std::string Address;  // an IPv4 address of this machine to take callers on; every one when empty
    std::uint16_t Port = DefaultPort;
    std::uint64_t Fingerprint = 0;
    JoinCode Code{};  // whoever joins must give it
    // The time of day the match starts at, read once a joiner is there.
    std::function<TimeOfDay()> StartTime;
    // The input delay; chosen from the round trips when none is given.
    std::optional<std::uint8_t> DelayTicks;
    // The clock both sides run: the joiner follows.
    MatchClock Clock = MatchClock::Rollback;
    // A caller turned away or let go, in one line; the host waits on.
    std::function<void(const std::string&)> Note;
};

struct JoinSettings {
    std::string Host;
    std::uint16_t Port = DefaultPort;
    std::uint64_t Fingerprint = 0;
    JoinCode Code{};
};

// Waits for a caller with the match's code and this game, and agrees on a
// match with it: returns at the moment both start.
std::unique_ptr<Session> HostMatch(const HostSettings& settings, const StopCheck& stop, NoMatch& failure);
// Joins the match of the host named in `settings`: returns at the moment
// both start.
std::unique_ptr<Session> JoinMatch(const JoinSettings& settings, const StopCheck& stop, NoMatch& failure);

}  // namespace qv::net
