// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One side of an online match once both agreed on it (match_agreement.h),
// over any wire: the lockstep's messages both ways, the digests, the
// farewells, and the watch on the match standing still. Every end comes with
// one line to show and an exit code.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/net/lockstep.h"
#include "hosts/net/match_end.h"
#include "hosts/net/match_wire.h"
#include "hosts/net/ping_book.h"

namespace qv::net {

// Exit codes of an online match, beside the game's own.
inline constexpr int ExitNoMatch = 3;         // no peer reached, or the two games differ
inline constexpr int ExitConnectionLost = 4;  // the peer fell silent, or sent a bad message
inline constexpr int ExitDisagreed = 5;       // the two machines' matches differ

// A match that has not moved this long is over: the peer's horizon, the
// only thing that moves it, has stood still (its pings do not count).
inline constexpr std::chrono::milliseconds SilenceLimit{5000};

// Asked now and then while waiting: an exit code stops the wait.
using StopCheck = std::function<std::optional<int>()>;

struct NoMatch {
    std::string Line;
    int ExitCode = ExitNoMatch;
    MatchEnd Reason = MatchEnd::NoStart;
};

class Session {
public:
    // A match agreed on with `start`, over `wire`; it starts now.
    Session(std::unique_ptr<MatchWire> wire, Player local, const Start& start);

    TimeOfDay StartTime() const { return StartedAt; }
    Lockstep& Steps() { return Core; }
    Player Local() const { return Core.Local(); }
    std::uint8_t DelayTicks() const { return Delay; }
    // The clock both sides run, as the host chose.
    MatchClock Clock() const { return Kind; }
    // The ticks a player's own key acts after in play: under rollback one
    // or none, by the round trip the Start gives (ChooseRollbackDelayTicks),
    // so that both sides choose alike.
    std::uint8_t InputDelayTicks() const { return OwnDelay; }
    // The other machine's address, as a player would name it.
    std::string PeerName() const { return Wire->PeerName(); }
    // The latest round trip measured, in milliseconds.
    std::uint32_t RoundTripMs() const { return RoundTrip; }

    // Takes what has arrived, waiting up to `waitMs` for the first message.
    void Pump(std::uint32_t waitMs);
    // Sends the horizon and key events due at machine time `now` (again
    // after a tick without a message), and a ping now and then.
    void SendDue(MachineTime now);
    // This machine's digest after tick `tick`.
    void Record(std::uint64_t tick, std::uint64_t hash);

    bool Ended() const { return EndCode.has_value(); }
    int ExitCode() const { return EndCode.value_or(0); }
    const std::string& EndLine() const { return Line; }
    MatchEnd EndReason() const { return Reason; }
    bool Disagreed() const { return EndCode == ExitDisagreed; }

    // The window was closed or the program stopped: the peer is told, and
    // the session ends here.
    void Leave();
    // The program ended at machine time `now`: our last word, then goodbye.
    void Finish(MachineTime now);

    // Takes one message from the peer.
    void Take(const std::vector<std::uint8_t>& bytes);

private:
    void End(int code, MatchEnd reason, std::string line);
    void Bad(const std::string& what);
    void Disagree();

    std::unique_ptr<MatchWire> Wire;  // to the peer
    Lockstep Core;
    std::uint8_t Delay;
    MatchClock Kind;
    std::uint8_t OwnDelay;
    TimeOfDay StartedAt;
    std::uint32_t RoundTrip = 0;
    PingBook Pings;
    std::chrono::steady_clock::time_point LastMoved;
    // Long ago: the first horizon goes at once.
    std::chrono::steady_clock::time_point LastAdvance{};
    std::chrono::steady_clock::time_point LastPing;
    std::optional<int> EndCode;
    MatchEnd Reason = MatchEnd::Played;
    std::string Line;
};

// The steady clock in nanoseconds: what pings carry.
MachineTime SteadyNanoseconds();

}  // namespace qv::net
