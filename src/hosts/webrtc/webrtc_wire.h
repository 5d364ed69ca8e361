// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window's wire to the other player through the page's server: the
// connected meeting's two data channels (page_meeting.h), the game's own
// messages in binary on them, as a page sends them.

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/net/match_wire.h"
#include "hosts/webrtc/page_meeting.h"

namespace qv::webrtc {

class WebRtcWire final : public net::MatchWire {
public:
    explicit WebRtcWire(std::unique_ptr<PageMeeting> meeting) : Meeting(std::move(meeting)) {}
    // A wire let go of without a farewell (a handshake that failed) still
    // gives the other side its last reliable word, a refusal say.
    ~WebRtcWire() override;
    WebRtcWire(const WebRtcWire&) = delete;
    WebRtcWire& operator=(const WebRtcWire&) = delete;
    Event Service(std::uint32_t waitMs) override;
    void Send(const net::Message& message, bool reliable) override;
    void Close(std::uint32_t lingerMs) override;
    std::string PeerName() const override { return "the other player"; }

private:
    std::unique_ptr<PageMeeting> Meeting;
    bool Closed = false;
    // A page hears another's farewell at once, and its game takes the
    // game's messages at its own pace: after a refusal or a disagreement,
    // which the other side's game is to say, this side only lingers.
    bool SayFarewell = true;
};

}  // namespace qv::webrtc
