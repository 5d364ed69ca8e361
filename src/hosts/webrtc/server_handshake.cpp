// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/webrtc/server_handshake.h"

#include "hosts/net/match_agreement.h"
#include "hosts/webrtc/webrtc_wire.h"

namespace qv::webrtc {
namespace {

using std::chrono::milliseconds;

// As between two pages: the other side starts its handshake once it sees
// the connection, which a page busy loading may take a few seconds to.
constexpr milliseconds HandshakeLimit{10000};
// How often the stop check is asked while the meeting goes on.
constexpr std::uint32_t LookMs = 10;

}  // namespace

std::unique_ptr<net::Session> MeetThroughServer(const ServerMatchSettings& settings, const net::StopCheck& stop,
                                                net::NoMatch& failure) {
    auto meeting = std::make_unique<PageMeeting>(settings.Server);
    MeetingState seen = meeting->State();
    if (settings.Shown) settings.Shown(seen);
    while (seen.Now != MeetingState::Phase::Connected) {
        if (const auto code = stop()) {
            failure = {"", *code};
            return nullptr;
        }
        const MeetingState now = meeting->WaitForChange(seen, LookMs);
        if (now == seen) continue;
        seen = now;
        if (settings.Shown) settings.Shown(seen);
        if (seen.Now == MeetingState::Phase::Failed) {
            failure = {"quindravolex: " + seen.Words, net::ExitNoMatch};
            return nullptr;
        }
    }
    net::MatchTerms terms;
    terms.Fingerprint = settings.Fingerprint;
    // The server paired the two: there is no code to check.
    terms.CodeChecked = false;
    terms.StartTime = settings.StartTime;
    terms.Clock = settings.Clock;
    terms.Patience = HandshakeLimit;
    terms.StepLimit = HandshakeLimit;
    terms.Other = "the other player";
    terms.OtherVersion = "quindravolex: the other player runs another version of the game";
    terms.Gone = "quindravolex: the other player left the match";
    if (settings.Stream != nullptr) settings.Stream->emplace(*meeting);
    const net::Player local = meeting->MadeTheRoom() ? net::Player::One : net::Player::Two;
    return net::AgreeOnMatch(std::make_unique<WebRtcWire>(std::move(meeting)), local, terms,
                             net::Waiting{stop, nullptr}, failure);
}

}  // namespace qv::webrtc
