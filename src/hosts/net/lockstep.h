// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The lockstep core of an online match, with no network and no display: both
// machines apply the same key events at the same machine times, so they play
// the same match.
//
// A local key is stamped for machine time now + D and sent; each side also
// promises "no more events of mine before T" (its horizon, its clock + D),
// and a machine's clock never reaches the peer's horizon until it holds the
// peer's events up to it. Messages travel unreliably: each one repeats every
// event the peer has not confirmed, so a lost message costs one tick, never
// a retransmission. The peer's messages are checked against the match: times
// within the window the present allows, only the peer's own player's keys.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "hosts/net/protocol.h"
#include "platform/keyboard_buffer.h"

namespace qv::net {

// `ticks` ticks of the game's timer (1193180 / 34090 Hz), in machine time.
constexpr MachineTime TicksTime(std::uint8_t ticks) { return ticks * 34090LL * 1'000'000'000LL / 1193180LL; }
inline constexpr MachineTime TickPeriod = TicksTime(1);
constexpr MachineTime DelayTime(std::uint8_t ticks) { return TicksTime(ticks); }
// A side sends its latest message again once this much wall time passed
// without one: when both wait for the other (a message lost, or an outage),
// the repeat is what moves the match on.
inline constexpr MachineTime RepeatSpacing = TickPeriod;

// Every DigestInterval-th tick's digest goes to the peer.
inline constexpr std::uint64_t DigestInterval = 8;
// Key events waiting in the timeline at most; a peer sending more is refused.
inline constexpr std::size_t MaxPendingEvents = 512;
// A side's key events at one machine time at most: as many as the keyboard's
// buffer holds, so a message always carries the whole of a moment.
inline constexpr std::size_t MaxEventsAtOnce = KeyboardBuffer::Capacity;
static_assert(MaxEventsAtOnce < MaxEventsPerAdvance);

// Each player drives with their own four keys; Esc, Space and Enter are for
// both (the title, the end of play, the result screen).
bool PlayerMayPress(Player player, PcKey key);
// Each player drives their own car with either key set: the other player's
// driving keys become their own; the shared keys stay; any other key is none.
std::optional<PcKey> OwnKey(Player player, PcKey key);
constexpr Player Other(Player p) { return p == Player::One ? Player::Two : Player::One; }

// A key event of the match, from either player, in the order both deliver it.
struct TimedKey {
    NetKey Event;
    Player Who = Player::One;
};

class Lockstep {
public:
    Lockstep(Player local, std::uint8_t delayTicks);

    Player Local() const { return Me; }
    MachineTime Delay() const { return D; }
    // The peer's horizon may run this far past ours plus the delay: a
    // rollback clock runs ahead of what it knows, up to a bound.
    void AllowPeerAhead(MachineTime lead) { Lead = lead; }

    // A key of the local player pressed or let go at machine time `now`:
    // stamped now + D (never before an earlier stamp), due on both machines
    // then. False, and nothing done, for a key the player may not press.
    bool Press(MachineTime now, bool down, PcKey key);

    // Whether the peer should hear from us at `now`: the horizon has moved
    // half a tick (twice a tick, so one lost message costs half a tick), a
    // new event can go, or the peer waits for us to confirm a full message.
    bool AdvanceDue(MachineTime now) const;
    // The message for `now`: horizon now + D and every local event the peer
    // has not confirmed. Once Finish has been called, the last message.
    Advance Outgoing(MachineTime now);
    // The match has ended here: the last message promises nothing more.
    void Finish() { Finished = true; }

    // Takes a message from the peer; what is wrong with it, if anything.
    std::optional<std::string> Take(const Advance& message);
    // The peer sent its last message: nothing more will come.
    bool PeerFinished() const { return PeerHorizon == NeverTime; }

    // The latest machine time the clock may reach now.
    MachineTime Bound() const { return PeerHorizon - 1; }
    // The time of the next key event of the match, if one is known.
    std::optional<MachineTime> NextEvent() const;
    // Hands `each` every event due at `clock`, in the match's order.
    template <typename F>
    void Deliver(MachineTime clock, F&& each) {
        while (!Timeline.empty() && Timeline.front().Event.When <= clock) {
            const TimedKey key = Timeline.front();
            Timeline.pop_front();
            each(key);
        }
    }

    // This machine's digest after tick `tick`; true when it goes to the peer.
    bool Record(std::uint64_t tick, std::uint64_t hash);
    // Takes the peer's digest, compared with ours now or once we reach its
    // tick; Bad for a digest out of order or far ahead of the match.
    bool TakeDigest(const Digest& digest);
    // Whether a digest of the peer differed from ours for the same tick.
    bool Disagrees() const { return Disagreed; }

private:
    void Insert(const TimedKey& key);

    Player Me;
    MachineTime D;
    MachineTime Lead = 0;
    bool Finished = false;

    // Local events the peer has not confirmed, and the latest stamp given
    // with how many events have it.
    std::deque<NetKey> Unconfirmed;
    // No event is ever stamped before D: both sides start with that promise.
    MachineTime LastStamp = D;
    std::size_t AtLastStamp = 0;
    MachineTime SentHorizon = D;  // the highest we promised
    MachineTime PeerHeld = 0;     // the peer holds our events before this

    MachineTime PeerHorizon = D;    // we hold the peer's events before this
    bool ConfirmationOwed = false;  // the peer waits for it to send more
    std::deque<TimedKey> Timeline;

    struct TickHash {
        std::uint64_t Tick = 0;
        std::uint64_t Hash = 0;
        bool Known = false;
    };
    static constexpr std::size_t DigestRing = 64;
    std::array<TickHash, DigestRing> Own{};
    std::array<TickHash, DigestRing> Theirs{};
    std::uint64_t OwnLatest = 0;
    std::optional<std::uint64_t> TheirLatest;
    bool Disagreed = false;
};

}  // namespace qv::net
