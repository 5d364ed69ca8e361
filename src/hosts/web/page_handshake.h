// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The handshake of an online match between two pages, over their connected
// data channels: the core's handshake (match_agreement.h), pages being
// paired by their server and so carrying no code. Another match over the
// same connection begins the same way, once each player asked for it.

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/net/session.h"

namespace qv {

struct PageMatchSettings {
    net::Player Local = net::Player::One;
    std::uint64_t Fingerprint = 0;
    TimeOfDay StartTime{};  // the host's, for both
    // The host's choice of clock, for both.
    net::MatchClock Clock = net::MatchClock::Rollback;
    // Another match over the same connection: the other player may take
    // their time to ask for it too.
    bool Again = false;
};

// The agreed match, at the moment both start; none, with the line why, when
// there is none.
std::unique_ptr<net::Session> AgreeOnPageMatch(const PageMatchSettings& settings, net::NoMatch& failure);

}  // namespace qv
