// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The handshake of an online match over any wire, both sides, as the window
// over ENet and the page over its data channels speak it. Every message of
// it goes unreliably and is repeated until answered, so that a lost one
// costs a repeat; every wait asks the stop check and has a limit.
//
// The joiner repeats its Hello (the protocol version, the game's
// fingerprint, the match's code) until the host answers. The host refuses
// another game, then a wrong code; with a joiner it takes, it measures round
// trips, then repeats the Start (the time of day, the input delay, the clock
// both run and the moment to start, each copy naming the same moment) until
// the joiner's first horizon confirms it. Both start at that moment; a
// confirmation that comes after it starts the host on arrival.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/net/match_wire.h"
#include "hosts/net/session.h"

namespace qv::net {

// What both sides must agree on, and how this side speaks of the other.
struct MatchTerms {
    std::uint64_t Fingerprint = 0;
    // The joiner gives the match's code; the host takes only that one when
    // it checks codes (pages are paired by their server and carry none).
    JoinCode Code{};
    bool CodeChecked = true;
    // The host's: the time of day the match starts at, read once a joiner
    // is there; the input delay, chosen from the round trips when none; the
    // clock both sides run (the joiner's own choice is not asked).
    std::function<TimeOfDay()> StartTime;
    std::optional<std::uint8_t> DelayTicks;
    MatchClock Clock = MatchClock::Rollback;
    // How long the host waits for a greeting and the joiner for the Start,
    // and each later step at most.
    std::chrono::milliseconds Patience{5000};
    std::chrono::milliseconds StepLimit{5000};
    // The other side, as this side's lines name it ("the other machine");
    // the line when it runs another version of the game, and when it goes.
    std::string Other;
    std::string OtherVersion;
    std::string Gone;
};

// How a side waits: what may stop it, and, where the wire's Service cannot
// wait itself (the page's), how it sleeps meanwhile.
struct Waiting {
    StopCheck Stop;
    std::function<void(std::uint32_t ms)> Idle;
};

// Why the host refuses a greeting, if it does: another version or build
// first, so that a caller of another build learns nothing of the code.
std::optional<RefusalReason> GreetingRefused(const Hello& hello, const MatchTerms& terms);

// The host's side with a joiner whose greeting it took: the Start it chose
// and the joiner's first message, which confirms it; none when the joiner
// is let go (`failure` says why, in a few words) or a stop came (`failure`
// has no line and the stop's code).
struct Agreed {
    Start Chosen;
    std::vector<std::uint8_t> Confirmation;
};
std::optional<Agreed> AgreeWithJoiner(MatchWire& wire, const MatchTerms& terms, const Waiting& waiting,
                                      NoMatch& failure);

// One side of a match over a wire to its only peer, the host (player 1)
// waiting for its greeting: the session, at the moment both start; none,
// with the line why (none for a stop), when there is none.
std::unique_ptr<Session> AgreeOnMatch(std::unique_ptr<MatchWire> wire, Player local, const MatchTerms& terms,
                                      const Waiting& waiting, NoMatch& failure);

}  // namespace qv::net
