// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/webrtc_wire.h"

namespace qv::webrtc {
namespace {

constexpr std::uint32_t LastWordMs = 1000;

}  // namespace

WebRtcWire::~WebRtcWire() {
    if (!Closed) Meeting->Close(LastWordMs, SayFarewell);
}

void WebRtcWire::Close(std::uint32_t lingerMs) {
    Closed = true;
    Meeting->Close(lingerMs, SayFarewell);
}

net::MatchWire::Event WebRtcWire::Service(std::uint32_t waitMs) {
    auto arrival = Meeting->Next(waitMs);
    if (!arrival) return {};
    if (arrival->Gone) return {Event::Kind::Gone, {}};
    return {Event::Kind::Received, std::move(arrival->Bytes)};
}

void WebRtcWire::Send(const net::Message& message, bool reliable) {
    const auto* goodbye = std::get_if<net::Goodbye>(&message);
    if (std::holds_alternative<net::Refusal>(message) ||
        (goodbye != nullptr && goodbye->Reason == net::Farewell::Disagreed))
        SayFarewell = false;
    const std::vector<std::uint8_t> bytes = net::Encode(message);
    Meeting->Send(bytes, reliable);
}

}  // namespace qv::webrtc
