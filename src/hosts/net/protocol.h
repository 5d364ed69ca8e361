// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The messages two machines exchange in an online match, and their codec.
// Whatever the peer sends is untrusted: Decode checks the size, the type and
// every field a message may carry, and says in one line what is wrong. What
// only the match can judge (times against the present, whose keys) is the
// lockstep's to check.
//
// Every message is a type byte and fixed-width little-endian fields. An
// Advance whose horizon is NeverTime is its sender's last: the match ended
// there and no more events will come.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/machine_types.h"

namespace qv::net {

// Raised whenever a message changes its layout or meaning.
inline constexpr std::uint16_t ProtocolVersion = 4;
// No message is longer; ENet sends one this size in a single datagram.
inline constexpr std::size_t MaxMessageBytes = 1200;
// A sender holds back events beyond this until the peer has taken some.
inline constexpr std::size_t MaxEventsPerAdvance = 64;
// The input delay, in ticks of the game (35 a second).
inline constexpr std::uint8_t MinDelayTicks = 1;
inline constexpr std::uint8_t MaxDelayTicks = 16;
// A time no message may name: about 146 years, far from overflowing.
inline constexpr MachineTime NeverTime = std::int64_t{1} << 62;

enum class Player : std::uint8_t { One = 1, Two = 2 };

// How both machines run the match's time: the lockstep waits for the other
// side's keys before each moment; rollback runs its own keys at once,
// guesses the other side's and puts the match right when they differ.
enum class MatchClock : std::uint8_t { Lockstep = 1, Rollback = 2 };

// A key of the PC keyboard going down or up at a machine time.
struct NetKey {
    MachineTime When = 0;
    bool Down = true;
    PcKey Key{};
    friend bool operator==(const NetKey&, const NetKey&) = default;
};

// The code a host gives out for its match: whoever joins must know it.
inline constexpr std::size_t JoinCodeLength = 8;
using JoinCode = std::array<char, JoinCodeLength>;

// The joining side introduces itself, with the match's code. Its first
// fields stay where they are in every version, so that two versions of the
// game can tell that they differ.
struct Hello {
    std::uint16_t Version = ProtocolVersion;
    std::uint64_t Fingerprint = 0;
    JoinCode Code{};
};
// Why a host turns a joiner away; it says nothing about its own build.
enum class RefusalReason : std::uint8_t {
    WrongCode = 1,
    OtherGame = 2,  // another protocol version or another build
};
struct Refusal {
    RefusalReason Reason = RefusalReason::WrongCode;
};
// Round trips are measured with these; Sent is the sender's own clock,
// which the sender checks on the way back (see PingBook).
struct Ping {
    std::uint32_t Sequence = 0;
    std::uint64_t Sent = 0;
};
struct Pong {
    std::uint32_t Sequence = 0;
    std::uint64_t Sent = 0;
};
// The host's choice: the time of day both machines start at, the delay, the
// clock both run, and when: LeadMs after this message arrives (each repeat
// of it says less, so that whichever copy arrives first names the same
// moment). The round trip is the host's measure, for the joiner to show
// until it has its own. The delay is the lockstep's: of every key under
// lockstep; under rollback, of the keys pressed while the clock waits as
// lockstep does (outside play), keys in play acting at once.
struct Start {
    TimeOfDay Time{};
    std::uint8_t DelayTicks = MinDelayTicks;
    std::uint16_t LeadMs = 0;
    std::uint16_t RoundTripMs = 0;
    MatchClock Clock = MatchClock::Rollback;
};
// "No more events of mine before Horizon": every event of the sender stamped
// from From (the earliest the receiver has not confirmed) up to Horizon, and
// Held, the receiver's horizon the sender holds every event before.
struct Advance {
    MachineTime From = 0;
    MachineTime Horizon = 0;
    MachineTime Held = 0;
    std::vector<NetKey> Events;
};
// The sender's digest of the game after timer tick Tick.
struct Digest {
    std::uint64_t Tick = 0;
    std::uint64_t Hash = 0;
};
enum class Farewell : std::uint8_t {
    Left = 1,       // the window was closed or the program stopped
    Disagreed = 2,  // the digests differed
};
struct Goodbye {
    Farewell Reason = Farewell::Left;
};

using Message = std::variant<Hello, Refusal, Ping, Pong, Start, Advance, Digest, Goodbye>;

std::vector<std::uint8_t> Encode(const Message& message);

struct DecodeError {
    std::string Text;
};
std::variant<Message, DecodeError> Decode(std::span<const std::uint8_t> bytes);

}  // namespace qv::net
