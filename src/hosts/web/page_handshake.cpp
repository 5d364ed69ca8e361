// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/page_handshake.h"

#include "hosts/net/match_agreement.h"
#include "hosts/web/web_wire.h"

namespace qv {
namespace {

using std::chrono::milliseconds;

// The other page starts its side when it sees the connection, as this one
// does: a few seconds cover a page busy loading.
constexpr milliseconds HandshakeLimit{10000};
// For another match, the other player presses "Play again" when they will:
// the page waits for them as long as the connection lasts.
constexpr std::chrono::hours AgainLimit{24};

}  // namespace

std::unique_ptr<net::Session> AgreeOnPageMatch(const PageMatchSettings& settings, net::NoMatch& failure) {
    net::MatchTerms terms;
    terms.Fingerprint = settings.Fingerprint;
    terms.CodeChecked = false;
    terms.StartTime = [start = settings.StartTime] { return start; };
    terms.Clock = settings.Clock;
    terms.Patience = settings.Again ? milliseconds(AgainLimit) : HandshakeLimit;
    terms.StepLimit = HandshakeLimit;
    terms.Other = "the other page";
    terms.OtherVersion = "quindravolex: the other page runs another version of the game";
    terms.Gone = "quindravolex: the other player left the match";
    // The page's wire never waits: the program sleeps, and an arrival wakes it.
    const net::Waiting waiting{nullptr, [](std::uint32_t ms) { PageNetSleep(ms); }};
    return net::AgreeOnMatch(std::make_unique<WebWire>(), settings.Local, terms, waiting, failure);
}

}  // namespace qv
