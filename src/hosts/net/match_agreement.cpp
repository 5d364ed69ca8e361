// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/match_agreement.h"

#include <algorithm>

#include "hosts/net/input_delay.h"
#include "hosts/net/ping_book.h"

namespace qv::net {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds HelloSpacing{100};
constexpr milliseconds StartSpacing{20};
// A ping goes once the last is answered, or this long after it.
constexpr milliseconds PingSpacing{25};
constexpr std::size_t RoundTripSamples = 16;
// The moment to start leaves a round trip and this for the confirmation.
constexpr milliseconds StartMargin{60};

// What one look at the wire found.
struct Heard {
    enum class Kind { Nothing, Message, Undecoded, Gone, Stopped };
    Kind Type = Kind::Nothing;
    Message Got;
    std::vector<std::uint8_t> Bytes;
    std::string Error;  // why the bytes are no message
    int StopCode = 0;
};

// The stop check, then what the wire brings within `waitMs`.
Heard Look(MatchWire& wire, const Waiting& waiting, std::uint32_t waitMs) {
    Heard heard;
    if (waiting.Stop)
        if (const auto code = waiting.Stop()) {
            heard.Type = Heard::Kind::Stopped;
            heard.StopCode = *code;
            return heard;
        }
    MatchWire::Event event = wire.Service(waitMs);
    if (event.Type == MatchWire::Event::Kind::Gone) heard.Type = Heard::Kind::Gone;
    if (event.Type == MatchWire::Event::Kind::None && waiting.Idle) waiting.Idle(waitMs);
    if (event.Type != MatchWire::Event::Kind::Received) return heard;
    auto decoded = Decode(event.Bytes);
    if (auto* message = std::get_if<Message>(&decoded)) {
        heard.Type = Heard::Kind::Message;
        heard.Got = std::move(*message);
    } else {
        heard.Type = Heard::Kind::Undecoded;
        heard.Error = std::get<DecodeError>(decoded).Text;
    }
    heard.Bytes = std::move(event.Bytes);
    return heard;
}

// Answers a ping of the other side, if the message is one.
void AnswerPing(MatchWire& wire, const Message& message) {
    if (const auto* ping = std::get_if<Ping>(&message)) wire.Send(Pong{ping->Sequence, ping->Sent}, false);
}

// Until `moment`: the session's first horizons go (the host takes the first
// as the Start's confirmation), pings are answered. False when it ended or
// a stop came, with `failure` set.
bool AwaitStart(Session& session, Clock::time_point moment, const Waiting& waiting, NoMatch& failure) {
    while (Clock::now() < moment) {
        if (waiting.Stop)
            if (const auto code = waiting.Stop()) {
                failure = {"", *code};
                return false;
            }
        session.SendDue(0);
        session.Pump(waiting.Idle ? 0 : 1);
        if (waiting.Idle) waiting.Idle(1);
        if (session.Ended()) {
            failure = {session.EndLine(), session.ExitCode(), session.EndReason()};
            return false;
        }
    }
    return true;
}

// The round trips to the joiner; none when it is let go or a stop came.
std::optional<std::vector<MachineTime>> Measure(MatchWire& wire, const MatchTerms& terms, const Waiting& waiting,
                                                NoMatch& failure) {
    PingBook pings;
    std::vector<MachineTime> trips;
    const Clock::time_point limit = Clock::now() + terms.StepLimit;
    Clock::time_point nextPing = Clock::now();
    while (trips.size() < RoundTripSamples) {
        if (Clock::now() >= limit) {
            failure = {"no answer to its pings", ExitNoMatch};
            return std::nullopt;
        }
        if (Clock::now() >= nextPing) {
            wire.Send(pings.Next(SteadyNanoseconds()), false);
            nextPing = Clock::now() + PingSpacing;
        }
        const Heard heard = Look(wire, waiting, 5);
        switch (heard.Type) {
            case Heard::Kind::Stopped: failure = {"", heard.StopCode}; return std::nullopt;
            case Heard::Kind::Gone: failure = {"it left", ExitNoMatch, MatchEnd::OtherLeft}; return std::nullopt;
            case Heard::Kind::Undecoded:
                failure = {"a bad message", ExitNoMatch, MatchEnd::BadMessage};
                return std::nullopt;
            case Heard::Kind::Nothing: continue;
            case Heard::Kind::Message: break;
        }
        if (const auto* pong = std::get_if<Pong>(&heard.Got))
            if (const auto trip = pings.Answer(*pong, SteadyNanoseconds())) {
                trips.push_back(*trip);
                // The next at once: a hidden tab's timers may wake it only
                // once a second, an arrival at once.
                nextPing = Clock::now();
            }
        AnswerPing(wire, heard.Got);
    }
    return trips;
}

}  // namespace

std::optional<RefusalReason> GreetingRefused(const Hello& hello, const MatchTerms& terms) {
    if (hello.Version != ProtocolVersion || hello.Fingerprint != terms.Fingerprint) return RefusalReason::OtherGame;
    if (terms.CodeChecked && hello.Code != terms.Code) return RefusalReason::WrongCode;
    return std::nullopt;
}

std::optional<Agreed> AgreeWithJoiner(MatchWire& wire, const MatchTerms& terms, const Waiting& waiting,
                                      NoMatch& failure) {
    const auto trips = Measure(wire, terms, waiting, failure);
    if (!trips) return std::nullopt;
    const MachineTime median = MedianRoundTrip(*trips);
    Agreed agreed{
        Start{terms.StartTime ? terms.StartTime() : TimeOfDay{}, terms.DelayTicks.value_or(ChooseDelayTicks(*trips)), 0,
              static_cast<std::uint16_t>(std::min<MachineTime>(median / Milliseconds(1), 65535)), terms.Clock},
        {}};
    const Clock::time_point sent = Clock::now();
    const std::chrono::nanoseconds oneWay(median / 2);
    const Clock::time_point moment = sent + oneWay + std::chrono::nanoseconds(median) + StartMargin;
    const Clock::time_point limit = sent + terms.StepLimit;
    Clock::time_point nextCopy = sent;
    while (agreed.Confirmation.empty() || Clock::now() < moment) {
        const Clock::time_point now = Clock::now();
        if (now >= limit) {
            failure = {"no confirmation of the start", ExitNoMatch};
            return std::nullopt;
        }
        if (agreed.Confirmation.empty() && now >= nextCopy) {
            const auto lead = std::chrono::duration_cast<milliseconds>(moment - now - oneWay);
            agreed.Chosen.LeadMs = static_cast<std::uint16_t>(std::max<std::int64_t>(lead.count(), 0));
            wire.Send(agreed.Chosen, false);
            nextCopy = now + StartSpacing;
        }
        Heard heard = Look(wire, waiting, 1);
        if (heard.Type == Heard::Kind::Stopped) {
            failure = {"", heard.StopCode};
            return std::nullopt;
        }
        if (heard.Type == Heard::Kind::Gone) {
            failure = {"it left", ExitNoMatch, MatchEnd::OtherLeft};
            return std::nullopt;
        }
        // From the Start on, the joiner's word is the match's: a bad one
        // ends it with its reason.
        const bool horizon = heard.Type == Heard::Kind::Message && std::holds_alternative<Advance>(heard.Got);
        if ((horizon || heard.Type == Heard::Kind::Undecoded) && agreed.Confirmation.empty())
            agreed.Confirmation = std::move(heard.Bytes);
        if (heard.Type == Heard::Kind::Message) AnswerPing(wire, heard.Got);
    }
    return agreed;
}

namespace {

std::unique_ptr<Session> HostSide(std::unique_ptr<MatchWire> wire, const MatchTerms& terms, const Waiting& waiting,
                                  NoMatch& failure) {
    const Clock::time_point limit = Clock::now() + terms.Patience;
    for (;;) {
        if (Clock::now() >= limit) {
            failure = {"quindravolex: no greeting from " + terms.Other, ExitNoMatch};
            return nullptr;
        }
        const Heard heard = Look(*wire, waiting, 5);
        if (heard.Type == Heard::Kind::Stopped) {
            failure = {"", heard.StopCode};
            return nullptr;
        }
        if (heard.Type == Heard::Kind::Gone) {
            failure = {terms.Gone, ExitNoMatch, MatchEnd::OtherLeft};
            return nullptr;
        }
        // What came before the greeting (a late word of an earlier match
        // over the same wire) is not heard.
        const auto* hello = heard.Type == Heard::Kind::Message ? std::get_if<Hello>(&heard.Got) : nullptr;
        if (hello == nullptr) continue;
        if (const auto refused = GreetingRefused(*hello, terms)) {
            wire->Send(Refusal{*refused}, true);
            const bool other = *refused == RefusalReason::OtherGame;
            failure = {other ? terms.OtherVersion : "quindravolex: " + terms.Other + " gave a wrong code", ExitNoMatch,
                       other ? MatchEnd::OtherVersion : MatchEnd::NoStart};
            return nullptr;
        }
        break;
    }
    const auto agreed = AgreeWithJoiner(*wire, terms, waiting, failure);
    if (!agreed) {
        if (!failure.Line.empty()) failure.Line = "quindravolex: no match with " + terms.Other + ": " + failure.Line;
        return nullptr;
    }
    auto session = std::make_unique<Session>(std::move(wire), Player::One, agreed->Chosen);
    session->Take(agreed->Confirmation);
    return session;
}

std::unique_ptr<Session> JoinSide(std::unique_ptr<MatchWire> wire, const MatchTerms& terms, const Waiting& waiting,
                                  NoMatch& failure) {
    const Hello hello{ProtocolVersion, terms.Fingerprint, terms.Code};
    const Clock::time_point limit = Clock::now() + terms.Patience;
    Clock::time_point nextHello = Clock::now();
    bool answered = false;
    std::optional<Start> start;
    while (!start) {
        if (Clock::now() >= limit) {
            failure = {"quindravolex: no start from " + terms.Other, ExitNoMatch};
            return nullptr;
        }
        if (!answered && Clock::now() >= nextHello) {
            wire->Send(hello, false);
            nextHello = Clock::now() + HelloSpacing;
        }
        const Heard heard = Look(*wire, waiting, 5);
        switch (heard.Type) {
            case Heard::Kind::Stopped: failure = {"", heard.StopCode}; return nullptr;
            case Heard::Kind::Gone: failure = {terms.Gone, ExitNoMatch, MatchEnd::OtherLeft}; return nullptr;
            case Heard::Kind::Undecoded:
                failure = {"quindravolex: " + terms.Other + " sent a bad message (" + heard.Error + ")", ExitNoMatch,
                           MatchEnd::BadMessage};
                return nullptr;
            case Heard::Kind::Nothing: continue;
            case Heard::Kind::Message: break;
        }
        // The host has the greeting once it answers with the handshake's
        // own messages; a late word of an earlier match is no answer.
        if (std::holds_alternative<Ping>(heard.Got)) answered = true;
        AnswerPing(*wire, heard.Got);
        if (const auto* refusal = std::get_if<Refusal>(&heard.Got)) {
            const bool wrongCode = refusal->Reason == RefusalReason::WrongCode;
            failure = {wrongCode ? "quindravolex: the host refused the code (ask the other player for the one their "
                                   "game shows)"
                                 : terms.OtherVersion,
                       ExitNoMatch, wrongCode ? MatchEnd::NoStart : MatchEnd::OtherVersion};
            return nullptr;
        }
        if (const auto* chosen = std::get_if<Start>(&heard.Got)) start = *chosen;
    }
    // The horizons sent from now confirm the Start; both start at its moment.
    const Clock::time_point moment = Clock::now() + milliseconds(start->LeadMs);
    auto session = std::make_unique<Session>(std::move(wire), Player::Two, *start);
    if (!AwaitStart(*session, moment, waiting, failure)) return nullptr;
    return session;
}

}  // namespace

std::unique_ptr<Session> AgreeOnMatch(std::unique_ptr<MatchWire> wire, Player local, const MatchTerms& terms,
                                      const Waiting& waiting, NoMatch& failure) {
    return local == Player::One ? HostSide(std::move(wire), terms, waiting, failure)
                                : JoinSide(std::move(wire), terms, waiting, failure);
}

}  // namespace qv::net
