// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window meeting the other player through the page's server, as a page
// does (www/online.js): it asks the server's /signal socket for a room (and
// gets the link for the other player) or joins one by its code, passes the
// offer, the answer and the candidates, connects page to page over WebRTC
// (rtc_peer.h), names its build on the "handshake" channel as a page does,
// answers the other side's pings and hears its farewell. Once connected, it
// carries the game's messages both ways (webrtc_wire.h).
//
// Everything GLib runs on a thread of the meeting's own; the caller asks
// for the state and the messages from its thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/webrtc/server_address.h"

namespace qv::webrtc {

// What the meeting is doing, for the waiting screen and the terminal.
struct MeetingState {
    enum class Phase : std::uint8_t {
        Reaching,    // calling the server, or asking it for the room
        Waiting,     // the room is there: the other player is to open Link
        Connecting,  // the other player is there: connecting to them
        Connected,   // the two are connected: the game's handshake follows
        Failed,      // no match: Words says why
    };
    Phase Now = Phase::Reaching;
    // The link for the other player, once the server made the room.
    std::string Link;
    // Once connected: through the TURN relay, rather than directly.
    bool Relayed = false;
    // What is going on, one sentence as the page says it; once Failed, the
    // line why (without the program's name).
    std::string Words;
    friend bool operator==(const MeetingState&, const MeetingState&) = default;
};

class PageMeeting {
public:
    // Starts at once: calls the server of `server`, for a new room or for
    // the one its code names.
    explicit PageMeeting(const ServerAddress& server);
    // Lets go of the other side and the server at once.
    ~PageMeeting();
    PageMeeting(const PageMeeting&) = delete;
    PageMeeting& operator=(const PageMeeting&) = delete;

    MeetingState State() const;
    // The state once it differs from `seen`, or after `waitMs`.
    MeetingState WaitForChange(const MeetingState& seen, std::uint32_t waitMs) const;
    // Once connected: whether this side made the room (the host, car 1).
    bool MadeTheRoom() const;

    // Once connected, the game's messages. What came, waiting up to
    // `waitMs`; Gone once the other side left or the connection broke off.
    struct Arrival {
        bool Gone = false;
        std::vector<std::uint8_t> Bytes;
    };
    std::optional<Arrival> Next(std::uint32_t waitMs);
    // A reliable message on "handshake", another on "advances" unless its
    // queue is long (as a page holds one back: it would be stale when sent).
    void Send(std::span<const std::uint8_t> bytes, bool reliable);
    // Says farewell as a page that leaves does (if `farewell`), then waits
    // up to `lingerMs` for the other side to let go (it does once it has
    // every message).
    void Close(std::uint32_t lingerMs, bool farewell);

    struct Inner;

private:
    struct Loop;
    std::unique_ptr<Loop> Thread;
    std::shared_ptr<Inner> In;
};

}  // namespace qv::webrtc
