// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The page's wire to the other page of an online match: the two WebRTC data
// channels www/online.js keeps ("handshake", ordered and reliable; "advances",
// unordered and never retransmitted, for the messages the match repeats
// itself). The page queues what arrives; the wire takes it from there.

#include <cstdint>

#include "hosts/net/match_end.h"
#include "hosts/net/match_wire.h"
#include "hosts/net/online_clock.h"

namespace qv {

class WebWire final : public net::MatchWire {
public:
    // Never waits: the program sleeps in PageNetSleep, and an arrival wakes it.
    Event Service(std::uint32_t waitMs) override;
    void Send(const net::Message& message, bool reliable) override;
    // The channels stay: the page keeps the connection for another match.
    void Close(std::uint32_t) override {}
    std::string PeerName() const override { return "the other page"; }
};

// Which side of a match the page is on once the two pages are connected:
// 0 not connected (yet), 1 the host (car 1), 2 the joiner (car 2).
int PageNetRole();
// Sleeps `ms`, or until a message or a key event wakes it sooner; a hidden
// tab sleeps on the browser's throttled timers, so its peer hears from it.
void PageNetSleep(double ms);
// Whether the page asks for the lockstep clock (every key waits out the
// input delay, nothing is guessed) instead of rollback: the host's page
// chooses for both.
bool PageNetLockstepAsked();
// Tells the page the match began, for its words: which clock it runs on,
// the input delay of this side's keys (in ticks and milliseconds: none on
// the rollback clock), the round trip, and how long a silent peer takes to
// count as gone.
void PageNetStarted(bool rollback, std::uint8_t delayTicks, std::uint32_t roundTripMs);
// Once a match is over: waits until the player asks for another with the
// same player (true) or the connection ends (false).
bool PageNetAgain();
// Tells the page how often and how long the match stood still waiting for
// the other page (a testing aid and a figure).
void PageNetStalls(const net::Stalls& stalls);
// Tells the page how often the match was put back and played again, and how
// many ticks that took, in all, at most and how many times each number of
// ticks (a testing aid and a figure).
void PageNetCorrections(const net::Corrections& made);
// Tells the page how the match ended, which words it for its player.
void PageNetEnded(net::MatchEnd reason);

}  // namespace qv
