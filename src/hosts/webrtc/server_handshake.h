// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window's online match through the page's server, with a page or
// another window: the meeting (page_meeting.h), then the game's own
// handshake over the data channels, as two pages speak it (the room's maker
// is the host, car 1; the side that opened its link the joiner, car 2).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "hosts/net/session.h"
#include "hosts/webrtc/page_meeting.h"
#include "hosts/webrtc/server_address.h"

namespace qv::webrtc {

struct ServerMatchSettings {
    ServerAddress Server;
    std::uint64_t Fingerprint = 0;
    // The host's: the time of day the match starts at, read once connected,
    // and the clock both sides run.
    std::function<TimeOfDay()> StartTime;
    net::MatchClock Clock = net::MatchClock::Rollback;
    // Each new state of the meeting, for the player: the link to send, and
    // what goes on.
    std::function<void(const MeetingState&)> Shown;
    // Where the stream of the match for its watchers is given, once met
    // (it sends only from the room's maker).
    std::optional<HostStream>* Stream = nullptr;
};

// The agreed match, at the moment both start; none, with the line why (none
// after a stop), when there is none.
std::unique_ptr<net::Session> MeetThroughServer(const ServerMatchSettings& settings, const net::StopCheck& stop,
                                                net::NoMatch& failure);

}  // namespace qv::webrtc
