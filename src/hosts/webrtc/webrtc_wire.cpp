// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/webrtc_wire.h"

namespace qv::webrtc {
namespace {

constexpr std::uint32_t LastWordMs = 1000;

}  // namespace

WebRtcWire::~WebRtcWire() {
    if (!Closed) Meeting->Close(LastWordMs);
}

void WebRtcWire::Close(std::uint32_t lingerMs) {
    Closed = true;
    Meeting->Close(lingerMs);
}

net::MatchWire::Event WebRtcWire::Service(std::uint32_t waitMs) {
    auto arrival = Meeting->Next(waitMs);
    if (!arrival) return {};
    if (arrival->Gone) return {Event::Kind::Gone, {}};
    return {Event::Kind::Received, std::move(arrival->Bytes)};
}

void WebRtcWire::Send(const net::Message& message, bool reliable) {
    const std::vector<std::uint8_t> bytes = net::Encode(message);
    Meeting->Send(bytes, reliable);
}

}  // namespace qv::webrtc
