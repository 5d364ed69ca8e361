// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One WebRTC peer connection over GStreamer's webrtcbin with the page's two
// data channels, made as www/online.js makes them: "handshake" (id 0,
// ordered, reliable) and "advances" (id 1, unordered, never retransmitted),
// both negotiated, so that neither side announces them. The offer, the
// answer and the ICE candidates go through whoever `PeerEvents` tells; the
// events come on GStreamer's threads, never on the caller's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "hosts/webrtc/ice_servers.h"

namespace qv::webrtc {

// The two channels, by their ids.
enum class Channel : std::uint8_t { Handshake = 0, Advances = 1 };

struct PeerEvents {
    // This side's offer or answer ("offer", "answer") is set: to the other.
    std::function<void(const std::string& type, const std::string& sdp)> Description;
    // One of this side's candidates, with its media line and that line's mid.
    std::function<void(unsigned line, const std::string& mid, const std::string& candidate)> Candidate;
    // The handshake channel is open (both are, once it is).
    std::function<void()> Open;
    std::function<void(Channel channel, std::vector<std::uint8_t> bytes)> Bytes;
    std::function<void(Channel channel, std::string text)> Text;
    // The handshake channel closed: the connection is over.
    std::function<void()> Closed;
    // ICE failed, or gathered no candidate of this side's at all; or the
    // pipeline failed (`why` says so).
    std::function<void(const std::string& why)> Failed;
};

class RtcPeer {
public:
    // A connection through the servers `ice` (the relay only if
    // `relayOnly`); the offering side makes its offer at once. Call it on
    // the thread whose GLib context is to carry the pipeline's bus.
    static std::variant<std::unique_ptr<RtcPeer>, std::string> Make(const IceSetup& ice, bool relayOnly, bool offering,
                                                                    PeerEvents events);
    ~RtcPeer();
    RtcPeer(const RtcPeer&) = delete;
    RtcPeer& operator=(const RtcPeer&) = delete;

    // The other side's offer or answer; an offer is answered.
    void TakeDescription(const std::string& type, const std::string& sdp);
    // The other side's candidate; "" is the end of its candidates.
    void TakeCandidate(unsigned line, const std::string& candidate);

    // From any thread: false when the channel is not open.
    bool Send(Channel channel, std::span<const std::uint8_t> bytes);
    bool SendText(Channel channel, const std::string& text);
    // Once connected: whether the connection runs through a TURN relay (on
    // either side), told to `found` on one of GStreamer's threads.
    void FindPath(std::function<void(bool relayed)> found);
    // The bytes queued on the channel, not yet sent.
    std::uint64_t Buffered(Channel channel) const;

    // Thanks to the callbacks' pointer to it: the parts webrtcbin calls back.
    struct Parts;

private:
    explicit RtcPeer(std::shared_ptr<Parts> parts);
    std::shared_ptr<Parts> Inner;
};

// Whether GStreamer and its webrtcbin can be had: an error line when not.
std::optional<std::string> WebRtcMissing();

}  // namespace qv::webrtc
