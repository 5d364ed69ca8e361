// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/lockstep.h"

#include <algorithm>

#include "hosts/key_script/key_names.h"

namespace qv::net {

bool PlayerMayPress(Player player, PcKey key) {
    if (key == Keys::Esc || key == Keys::Space || key == Keys::Enter) return true;
    if (player == Player::One) return key == Keys::Up || key == Keys::Down || key == Keys::Left || key == Keys::Right;
    return key == Keys::H || key == Keys::J || key == Keys::A || key == Keys::S;
}

std::optional<PcKey> OwnKey(Player player, PcKey key) {
    // Forward, backward, anticlockwise, clockwise.
    constexpr std::array<PcKey, 4> one{Keys::Up, Keys::Down, Keys::Left, Keys::Right};
    constexpr std::array<PcKey, 4> two{Keys::H, Keys::J, Keys::A, Keys::S};
    const auto& own = player == Player::One ? one : two;
    const auto& other = player == Player::One ? two : one;
    for (std::size_t i = 0; i < own.size(); ++i)
        if (key == own[i] || key == other[i]) return own[i];
    if (PlayerMayPress(player, key)) return key;
    return std::nullopt;
}

Lockstep::Lockstep(Player local, std::uint8_t delayTicks) : Me(local), D(DelayTime(delayTicks)) {}

bool Lockstep::Press(MachineTime now, bool down, PcKey key) {
    if (!PlayerMayPress(Me, key)) return false;
    NetKey event{std::max(now + D, LastStamp), down, key};
    // Keys pressed while the clock stands still (a stall, a wait for the
    // peer) share one moment. Past what the keyboard can hold at once the
    // next moment takes them, a nanosecond on: the keyboard line sends them
    // one after the other all the same, and loses whole keys it has no room
    // for, as a PC keyboard does.
    if (event.When == LastStamp && AtLastStamp >= MaxEventsAtOnce) ++event.When;
    AtLastStamp = event.When == LastStamp ? AtLastStamp + 1 : 1;
    LastStamp = event.When;
    Unconfirmed.push_back(event);
    Insert({event, Me});
    return true;
}

bool Lockstep::AdvanceDue(MachineTime now) const {
    if (now + D >= SentHorizon + TickPeriod / 2 || ConfirmationOwed) return true;
    return std::any_of(Unconfirmed.begin(), Unconfirmed.end(),
                       [&](const NetKey& e) { return e.When >= SentHorizon && e.When < now + D; });
}

Advance Lockstep::Outgoing(MachineTime now) {
    Advance message{PeerHeld, Finished ? NeverTime : now + D, PeerHorizon, {}};
    ConfirmationOwed = false;
    for (const NetKey& e : Unconfirmed) {
        if (e.When >= message.Horizon) break;
        if (message.Events.size() == MaxEventsPerAdvance) {
            // Promise no more than this message can carry; the rest follows
            // once the peer confirms some. The events of the horizon's own
            // moment go with the rest, since a horizon promises its moment.
            message.Horizon = e.When;
            while (message.Events.back().When == e.When) message.Events.pop_back();
            break;
        }
        message.Events.push_back(e);
    }
    SentHorizon = std::max(SentHorizon, message.Horizon);
    return message;
}

std::optional<std::string> Lockstep::Take(const Advance& message) {
    // The peer's clock never passes our horizon, so its own horizon is at
    // most ours plus the delay; only its last message promises for ever.
    if (message.Horizon != NeverTime && message.Horizon > SentHorizon + D + Lead)
        return "its clock ran ahead of the match";
    if (message.Held > SentHorizon) return "it confirmed key events that were never sent";
    if (message.From > PeerHorizon) return "it skipped key events";
    std::size_t fresh = 0;
    for (const NetKey& e : message.Events)
        if (e.When >= PeerHorizon) {
            if (!PlayerMayPress(Other(Me), e.Key))
                return "it pressed a key that is not its player's (scan code " + std::to_string(e.Key.Code) + ")";
            ++fresh;
        }
    if (Timeline.size() + fresh > MaxPendingEvents) return "it sent more key events than a match can hold";
    for (const NetKey& e : message.Events)
        if (e.When >= PeerHorizon) Insert({e, Other(Me)});
    PeerHorizon = std::max(PeerHorizon, message.Horizon);
    // A full message holds back the rest until we confirm it.
    ConfirmationOwed = ConfirmationOwed || message.Events.size() == MaxEventsPerAdvance;
    PeerHeld = std::max(PeerHeld, message.Held);
    while (!Unconfirmed.empty() && Unconfirmed.front().When < PeerHeld) Unconfirmed.pop_front();
    return std::nullopt;
}

std::optional<MachineTime> Lockstep::NextEvent() const {
    if (Timeline.empty()) return std::nullopt;
    return Timeline.front().Event.When;
}

void Lockstep::Insert(const TimedKey& key) {
    // Same-time events: player 1's first, each player's in the order pressed.
    const auto later =
        std::upper_bound(Timeline.begin(), Timeline.end(), key, [](const TimedKey& a, const TimedKey& b) {
            return a.Event.When != b.Event.When ? a.Event.When < b.Event.When : a.Who < b.Who;
        });
    Timeline.insert(later, key);
}

bool Lockstep::Record(std::uint64_t tick, std::uint64_t hash) {
    Own[tick % DigestRing] = {tick, hash, true};
    OwnLatest = std::max(OwnLatest, tick);
    const TickHash& theirs = Theirs[tick % DigestRing];
    if (theirs.Known && theirs.Tick == tick && theirs.Hash != hash) Disagreed = true;
    return tick % DigestInterval == 0;
}

bool Lockstep::TakeDigest(const Digest& digest) {
    if (TheirLatest && digest.Tick <= *TheirLatest) return false;
    // The peer's clock is at most the delay ahead of ours.
    if (digest.Tick > OwnLatest + DigestRing / 2) return false;
    TheirLatest = digest.Tick;
    const TickHash& own = Own[digest.Tick % DigestRing];
    if (own.Known && own.Tick == digest.Tick)
        Disagreed = Disagreed || own.Hash != digest.Hash;
    else if (digest.Tick > OwnLatest)
        Theirs[digest.Tick % DigestRing] = {digest.Tick, digest.Hash, true};
    return true;
}

}  // namespace qv::net
