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
// The room's maker keeps its socket to the server once paired and streams
// the match's key script there for watchers, as the host page does
// (www/watch.js): HostStream.
//
// Everything GLib runs on a thread of the meeting's own; the caller asks
// for the state and the messages from its thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
    std::shared_ptr<Inner> Parts() const { return In; }

private:
    struct Loop;
    std::unique_ptr<Loop> Thread;
    std::shared_ptr<Inner> In;
};

// The host's stream of its match to the page's server, for the match's
// watchers. It may be held past the meeting: it then takes lines and sends
// nothing.
class HostStream {
public:
    explicit HostStream(const PageMeeting& meeting) : In(meeting.Parts()) {}
    // A whole line of the match's key script as recorded: its start line,
    // a key event, a horizon or its end line. The room's maker sends them
    // every 250 ms once the server paired the two (and what is left when
    // the meeting ends), each piece up to and with the newest horizon, or
    // the end: the server writes a piece's horizon after its events. The
    // side that joined sends nothing.
    void Put(std::string_view line);

    struct Watch {
        std::string Link;        // SERVER/#watch-live=CODE, once the server gave the code
        std::int64_t Count = 0;  // how many watch, as the server says to the host
        std::string Stopped;     // why the server no longer takes the stream, if it does not
    };
    Watch State() const;

private:
    std::shared_ptr<PageMeeting::Inner> In;
};

}  // namespace qv::webrtc
