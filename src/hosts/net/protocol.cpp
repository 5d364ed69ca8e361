// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/protocol.h"

#include <array>
#include <optional>

namespace qv::net {
namespace {

enum class Type : std::uint8_t { Hello = 1, Refusal, Ping, Pong, Start, Advance, Digest, Goodbye };

constexpr std::size_t AdvanceHeaderBytes = 1 + 8 + 8 + 8 + 1;
constexpr std::size_t EventBytes = 8 + 1 + 1 + 1;

class Writer {
public:
    explicit Writer(Type type) { Bytes.push_back(static_cast<std::uint8_t>(type)); }
    void U8(std::uint8_t v) { Bytes.push_back(v); }
    void U16(std::uint16_t v) { Little(v, 2); }
    void U32(std::uint32_t v) { Little(v, 4); }
    void U64(std::uint64_t v) { Little(v, 8); }
    void Time(MachineTime t) { U64(static_cast<std::uint64_t>(t)); }
    std::vector<std::uint8_t> Bytes;

private:
    void Little(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) Bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

// Reads fields in order; the caller has checked the size first.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}
    std::uint8_t U8() { return Bytes[At++]; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Little(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Little(4)); }
    std::uint64_t U64() { return Little(8); }
    // Machine times are never negative and stay below NeverTime.
    std::optional<MachineTime> Time() {
        const std::uint64_t v = U64();
        if (v > static_cast<std::uint64_t>(NeverTime)) return std::nullopt;
        return static_cast<MachineTime>(v);
    }

private:
    std::uint64_t Little(int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= std::uint64_t{Bytes[At++]} << (8 * i);
        return v;
    }
    std::span<const std::uint8_t> Bytes;
    std::size_t At = 1;
};

struct EncodeVisitor {
    std::vector<std::uint8_t> operator()(const Hello& m) const {
        Writer w(Type::Hello);
        w.U16(m.Version);
        w.U64(m.Fingerprint);
        for (const char c : m.Code) w.U8(static_cast<std::uint8_t>(c));
        return std::move(w.Bytes);
    }
    std::vector<std::uint8_t> operator()(const Refusal& m) const {
        Writer w(Type::Refusal);
        w.U8(static_cast<std::uint8_t>(m.Reason));
        return std::move(w.Bytes);
    }
    std::vector<std::uint8_t> operator()(const Ping& m) const {
        Writer w(Type::Ping);
        w.U32(m.Sequence);
        w.U64(m.Sent);
        return std::move(w.Bytes);
    }
    std::vector<std::uint8_t> operator()(const Pong& m) const {
        Writer w(Type::Pong);
        w.U32(m.Sequence);
        w.U64(m.Sent);
        return std::move(w.Bytes);
    }
    std::vector<std::uint8_t> operator()(const Start& m) const {
        Writer w(Type::Start);
        w.U8(m.Time.Hours);
        w.U8(m.Time.Minutes);
        w.U8(m.Time.Seconds);
        w.U8(m.Time.Hundredths);
        w.U8(m.DelayTicks);
        w.U8(static_cast<std::uint8_t>(m.Clock));
        w.U16(m.LeadMs);
        w.U16(m.RoundTripMs);
        return std::move(w.Bytes);
    }
    std::vector<std::uint8_t> operator()(const Advance& m) const {
        Writer w(Type::Advance);
        w.Time(m.From);
        w.Time(m.Horizon);
        w.Time(m.Held);
        w.U8(static_cast<std::uint8_t>(m.Events.size()));
        for (const NetKey& e : m.Events) {
            w.Time(e.When);
            w.U8(e.Down ? 1 : 0);
            w.U8(e.Key.Code);
            w.U8(e.Key.Extended ? 1 : 0);
        }
        return std::move(w.Bytes);
    }
    std::vector<std::uint8_t> operator()(const Digest& m) const {
        Writer w(Type::Digest);
        w.U64(m.Tick);
        w.U64(m.Hash);
        return std::move(w.Bytes);
    }
    std::vector<std::uint8_t> operator()(const Goodbye& m) const {
        Writer w(Type::Goodbye);
        w.U8(static_cast<std::uint8_t>(m.Reason));
        return std::move(w.Bytes);
    }
};

// The size every message of a type has, the Advance's events aside.
std::optional<std::size_t> FixedSize(Type type) {
    switch (type) {
        case Type::Hello: return 1 + 2 + 8 + JoinCodeLength;
        case Type::Refusal: return 1 + 1;
        case Type::Ping:
        case Type::Pong: return 1 + 4 + 8;
        case Type::Start: return 1 + 6 + 2 + 2;
        case Type::Advance: return AdvanceHeaderBytes;
        case Type::Digest: return 1 + 8 + 8;
        case Type::Goodbye: return 1 + 1;
    }
    return std::nullopt;
}

DecodeError Bad(std::string text) { return DecodeError{std::move(text)}; }

std::variant<Message, DecodeError> DecodeAdvance(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    const auto from = r.Time();
    const auto horizon = r.Time();
    const auto held = r.Time();
    const std::size_t count = r.U8();
    if (!from || !horizon || !held) return Bad("a time beyond any match");
    if (count > MaxEventsPerAdvance) return Bad("more key events than one message may carry");
    if (bytes.size() != AdvanceHeaderBytes + count * EventBytes) return Bad("the key events do not fill the message");
    if (*from > *horizon) return Bad("key events from after their horizon");
    Advance advance{*from, *horizon, *held, {}};
    advance.Events.reserve(count);
    MachineTime previous = *from;
    for (std::size_t i = 0; i < count; ++i) {
        const auto when = r.Time();
        const std::uint8_t down = r.U8();
        const std::uint8_t code = r.U8();
        const std::uint8_t extended = r.U8();
        if (!when || *when < previous || *when >= *horizon) return Bad("key event times out of order");
        if (down > 1 || extended > 1 || code == 0 || code > 0x7F) return Bad("a key event that no key makes");
        advance.Events.push_back({*when, down == 1, PcKey{code, extended == 1}});
        previous = *when;
    }
    return advance;
}

}  // namespace

std::vector<std::uint8_t> Encode(const Message& message) { return std::visit(EncodeVisitor{}, message); }

std::variant<Message, DecodeError> Decode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return Bad("an empty message");
    if (bytes.size() > MaxMessageBytes) return Bad("a message too long");
    const auto type = static_cast<Type>(bytes[0]);
    const auto size = FixedSize(type);
    if (!size) return Bad("a message of unknown type " + std::to_string(bytes[0]));
    if (type == Type::Advance) {
        if (bytes.size() < *size) return Bad("a message too short for its type");
        return DecodeAdvance(bytes);
    }
    if (bytes.size() != *size) return Bad("a message of the wrong size for its type");
    Reader r(bytes);
    switch (type) {
        case Type::Hello: {
            Hello hello;
            hello.Version = r.U16();
            hello.Fingerprint = r.U64();
            for (char& c : hello.Code) c = static_cast<char>(r.U8());
            return hello;
        }
        case Type::Refusal: {
            const std::uint8_t reason = r.U8();
            if (reason < 1 || reason > 2) return Bad("a refusal of unknown kind");
            return Refusal{static_cast<RefusalReason>(reason)};
        }
        case Type::Ping: {
            const std::uint32_t sequence = r.U32();
            return Ping{sequence, r.U64()};
        }
        case Type::Pong: {
            const std::uint32_t sequence = r.U32();
            return Pong{sequence, r.U64()};
        }
        case Type::Start: {
            const TimeOfDay time{r.U8(), r.U8(), r.U8(), r.U8()};
            const std::uint8_t delay = r.U8();
            const std::uint8_t clock = r.U8();
            const std::uint16_t lead = r.U16();
            const std::uint16_t roundTrip = r.U16();
            if (time.Hours > 23 || time.Minutes > 59 || time.Seconds > 59 || time.Hundredths > 99)
                return Bad("a time of day that no clock shows");
            if (delay < MinDelayTicks || delay > MaxDelayTicks) return Bad("an input delay out of range");
            if (clock < 1 || clock > 2) return Bad("a match clock of unknown kind");
            return Start{time, delay, lead, roundTrip, static_cast<MatchClock>(clock)};
        }
        case Type::Digest: {
            const std::uint64_t tick = r.U64();
            return Digest{tick, r.U64()};
        }
        case Type::Goodbye: {
            const std::uint8_t reason = r.U8();
            if (reason < 1 || reason > 2) return Bad("a farewell of unknown kind");
            return Goodbye{static_cast<Farewell>(reason)};
        }
        case Type::Advance: break;
    }
    return Bad("a message of unknown type");
}

}  // namespace qv::net
