// SPDX-License-Identifier: GPL-2.0-or-later
// The handshake of an online match, both sides. Every message of it goes
// unreliably and is repeated until answered, so that a lost datagram costs
// a repeat, not ENet's resend after a backoff; every wait in it asks the
// stop check and has a limit.
//
// The joiner repeats its Hello (the match's code, the protocol version,
// the game's fingerprint) until the host answers. The host refuses a wrong
// code or another game and lets go of a caller that does not greet in
// time, and waits on for the invited one; with it, it measures round trips,
// then repeats the Start (each copy naming the same moment to start at),
// until the joiner's first horizon confirms it arrived. Both start at that
// moment; a confirmation that comes after it starts the host on arrival.

#include <cstdio>
#include <map>
#include <vector>

#include "hosts/net/input_delay.h"
#include "hosts/net/session.h"

namespace qv::net {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds ConnectLimit{5000};
// From a caller's greeting to the start, and from a joiner's connection to
// the host's Start.
constexpr milliseconds HandshakeLimit{5000};
// A caller that has not greeted this long after connecting is let go.
constexpr milliseconds GreetingLimit{2000};
constexpr milliseconds HelloSpacing{100};
constexpr milliseconds StartSpacing{20};
constexpr milliseconds PingSpacing{25};
constexpr std::size_t RoundTripSamples = 16;
// The moment to start leaves a round trip and this for the confirmation.
constexpr milliseconds StartMargin{60};

std::optional<Message> Decoded(const std::vector<std::uint8_t>& bytes) {
    auto decoded = Decode(bytes);
    if (auto* message = std::get_if<Message>(&decoded)) return std::move(*message);
    return std::nullopt;
}

std::string Differ(std::uint64_t ours) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "quindravolex: the other machine runs another version of the game (here protocol %u, game %016llx)",
                  unsigned{ProtocolVersion}, static_cast<unsigned long long>(ours));
    return text;
}

enum class Outcome { Done, LetGo, Stopped };

class HostLobby {
public:
    HostLobby(NetLink& link, const HostSettings& settings, const StopCheck& stop)
        : Link(link), Settings(settings), Stop(stop) {}

    // Waits for a caller greeting with the match's code and this game.
    Outcome Greeted();
    // Measures round trips to the chosen caller.
    Outcome Measured();
    // Sends the Start until the joiner confirms it, then waits for the
    // moment both start at.
    Outcome Started();

    std::optional<int> StopCode;
    Start Chosen;
    std::vector<std::uint8_t> Confirmation;  // the joiner's first horizon

private:
    // The stop check, then what the network brings within `waitMs`; false
    // when a stop was asked for.
    bool Serve(std::uint32_t waitMs, NetLink::Event& event);
    // "turned away" or "let go of", and why.
    void Note(const std::string& caller, const char* what, const char* why) const {
        if (Settings.Note)
            Settings.Note(std::string("quindravolex: ") + what + " a caller from " + caller + ": " + why);
    }

    NetLink& Link;
    const HostSettings& Settings;
    const StopCheck& Stop;
    std::vector<MachineTime> Trips;
};

bool HostLobby::Serve(std::uint32_t waitMs, NetLink::Event& event) {
    StopCode = Stop();
    if (StopCode) return false;
    event = Link.Service(waitMs);
    return true;
}

Outcome HostLobby::Greeted() {
    std::map<NetLink::Caller, Clock::time_point> waiting;  // connected, not greeted yet
    for (;;) {
        NetLink::Event event;
        if (!Serve(10, event)) return Outcome::Stopped;
        const Clock::time_point now = Clock::now();
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (now - it->second < GreetingLimit) {
                ++it;
                continue;
            }
            Note(Link.CallerName(it->first), "let go of", "no greeting in time");
            Link.LetGo(it->first);
            it = waiting.erase(it);
        }
        if (event.Type == NetLink::Event::Kind::Connected) waiting[event.From] = now;
        if (event.Type == NetLink::Event::Kind::Gone) waiting.erase(event.From);
        // A caller is heard once, by its greeting; what else it sends is not.
        if (event.Type != NetLink::Event::Kind::Received || waiting.erase(event.From) == 0) continue;
        const auto message = Decoded(event.Bytes);
        const Hello* hello = message ? std::get_if<Hello>(&*message) : nullptr;
        if (hello == nullptr) {
            Note(Link.CallerName(event.From), "let go of", "no greeting of this game");
            Link.LetGo(event.From);
        } else if (hello->Code != Settings.Code) {
            Note(Link.CallerName(event.From), "turned away", "a wrong code");
            Link.Refuse(event.From, Refusal{RefusalReason::WrongCode});
        } else if (hello->Version != ProtocolVersion || hello->Fingerprint != Settings.Fingerprint) {
            Note(Link.CallerName(event.From), "turned away", "another version of the game");
            Link.Refuse(event.From, Refusal{RefusalReason::OtherGame});
        } else {
            Link.Choose(event.From);
            return Outcome::Done;
        }
    }
}

Outcome HostLobby::Measured() {
    PingBook pings;
    Trips.clear();
    const Clock::time_point limit = Clock::now() + HandshakeLimit;
    Clock::time_point nextPing = Clock::now();
    const char* why = "no answer to its pings";
    while (Trips.size() < RoundTripSamples) {
        if (Clock::now() >= limit) break;
        if (Clock::now() >= nextPing) {
            Link.Send(pings.Next(SteadyNanoseconds()), false);
            nextPing += PingSpacing;
        }
        NetLink::Event event;
        if (!Serve(5, event)) return Outcome::Stopped;
        if (event.Type == NetLink::Event::Kind::Gone) {
            why = "it left";
            break;
        }
        if (event.Type != NetLink::Event::Kind::Received) continue;
        const auto message = Decoded(event.Bytes);
        if (!message) {
            why = "a bad message";
            break;
        }
        if (const auto* pong = std::get_if<Pong>(&*message))
            if (const auto trip = pings.Answer(*pong, SteadyNanoseconds())) Trips.push_back(*trip);
        if (const auto* ping = std::get_if<Ping>(&*message)) Link.Send(Pong{ping->Sequence, ping->Sent}, false);
    }
    if (Trips.size() == RoundTripSamples) return Outcome::Done;
    Note(Link.PeerName(), "let go of", why);
    return Outcome::LetGo;
}

Outcome HostLobby::Started() {
    const MachineTime median = MedianRoundTrip(Trips);
    Chosen = Start{Settings.StartTime ? Settings.StartTime() : TimeOfDay{},
                   Settings.DelayTicks.value_or(ChooseDelayTicks(Trips)), 0,
                   static_cast<std::uint16_t>(std::min<MachineTime>(median / Milliseconds(1), 65535))};
    const Clock::time_point sent = Clock::now();
    const std::chrono::nanoseconds oneWay(median / 2);
    const Clock::time_point moment = sent + oneWay + std::chrono::nanoseconds(median) + StartMargin;
    const Clock::time_point limit = sent + HandshakeLimit;
    Clock::time_point nextCopy = sent;
    Confirmation.clear();
    while (Confirmation.empty() || Clock::now() < moment) {
        const Clock::time_point now = Clock::now();
        if (now >= limit) {
            Note(Link.PeerName(), "let go of", "no confirmation of the start");
            return Outcome::LetGo;
        }
        if (Confirmation.empty() && now >= nextCopy) {
            const auto lead = std::chrono::duration_cast<milliseconds>(moment - now - oneWay);
            Chosen.LeadMs = static_cast<std::uint16_t>(std::max<std::int64_t>(lead.count(), 0));
            Link.Send(Chosen, false);
            nextCopy = now + StartSpacing;
        }
        NetLink::Event event;
        if (!Serve(1, event)) return Outcome::Stopped;
        if (event.Type == NetLink::Event::Kind::Gone) {
            Note(Link.CallerName(event.From), "let go of", "it left");
            return Outcome::LetGo;
        }
        if (event.Type != NetLink::Event::Kind::Received) continue;
        // From the Start on, the joiner's word is the match's: a bad one
        // ends it with its reason.
        const auto message = Decoded(event.Bytes);
        if ((!message || std::holds_alternative<Advance>(*message)) && Confirmation.empty()) Confirmation = event.Bytes;
        if (!message) continue;
        if (const auto* ping = std::get_if<Ping>(&*message)) Link.Send(Pong{ping->Sequence, ping->Sent}, false);
    }
    return Outcome::Done;
}

}  // namespace

std::unique_ptr<Session> Session::Host(const HostSettings& settings, const StopCheck& stop, NoMatch& failure) {
    std::string error;
    auto link = NetLink::Listen(settings.Address, settings.Port, error);
    if (!link) {
        failure = {"quindravolex: " + error, ExitNoMatch};
        return nullptr;
    }
    link->NoteWith(settings.Note);
    HostLobby lobby(*link, settings, stop);
    for (;;) {
        Outcome outcome = lobby.Greeted();
        if (outcome == Outcome::Done) outcome = lobby.Measured();
        if (outcome == Outcome::Done) outcome = lobby.Started();
        if (outcome == Outcome::Done) break;
        if (outcome == Outcome::Stopped) {
            failure = {"", *lobby.StopCode};
            return nullptr;
        }
        link->Drop();
    }
    auto session = std::make_unique<Session>(MatchWireOf(std::move(link)), Player::One, lobby.Chosen);
    session->Take(lobby.Confirmation);
    return session;
}

std::unique_ptr<Session> Session::Join(const JoinSettings& settings, const StopCheck& stop, NoMatch& failure) {
    std::string error;
    auto link = NetLink::Connect(settings.Host, settings.Port, error);
    if (!link) {
        failure = {"quindravolex: " + error, ExitNoMatch};
        return nullptr;
    }
    const auto stopped = [&] {
        const auto code = stop();
        if (code) failure = {"", *code};
        return code.has_value();
    };
    const Clock::time_point connectLimit = Clock::now() + ConnectLimit;
    while (!link->Connected() && Clock::now() < connectLimit) {
        if (stopped()) return nullptr;
        link->Service(10);
    }
    if (!link->Connected()) {
        failure = {link->Busy() ? "quindravolex: the host " + settings.Host +
                                      " is busy (a match is on, or too many callers): try again later"
                                : "quindravolex: no answer from " + settings.Host + " on UDP port " +
                                      std::to_string(settings.Port),
                   ExitNoMatch};
        return nullptr;
    }
    const Hello hello{ProtocolVersion, settings.Fingerprint, settings.Code};
    const Clock::time_point limit = Clock::now() + HandshakeLimit;
    Clock::time_point nextHello = Clock::now();
    bool answered = false;
    std::optional<Start> start;
    while (!start) {
        if (Clock::now() >= limit) {
            failure = {"quindravolex: no start from the other machine", ExitNoMatch};
            return nullptr;
        }
        if (!answered && Clock::now() >= nextHello) {
            link->Send(hello, false);
            nextHello += HelloSpacing;
        }
        if (stopped()) return nullptr;
        const NetLink::Event event = link->Service(5);
        if (event.Type == NetLink::Event::Kind::Gone) {
            failure = {"quindravolex: the other machine closed the connection", ExitNoMatch};
            return nullptr;
        }
        if (event.Type != NetLink::Event::Kind::Received) continue;
        auto decoded = Decode(event.Bytes);
        if (const auto* bad = std::get_if<DecodeError>(&decoded)) {
            failure = {"quindravolex: the other machine sent a bad message (" + bad->Text + ")", ExitNoMatch};
            return nullptr;
        }
        const Message& message = std::get<Message>(decoded);
        answered = true;
        if (const auto* ping = std::get_if<Ping>(&message)) link->Send(Pong{ping->Sequence, ping->Sent}, false);
        if (const auto* refusal = std::get_if<Refusal>(&message)) {
            failure = {
                refusal->Reason == RefusalReason::WrongCode
                    ? "quindravolex: the host refused the code (ask the other player for the one their game shows)"
                    : Differ(settings.Fingerprint),
                ExitNoMatch};
            return nullptr;
        }
        if (const auto* chosen = std::get_if<Start>(&message)) start = *chosen;
    }
    // The horizons sent from now confirm the Start; both start at its moment.
    const Clock::time_point moment = Clock::now() + milliseconds(start->LeadMs);
    auto session = std::make_unique<Session>(MatchWireOf(std::move(link)), Player::Two, *start);
    while (Clock::now() < moment) {
        if (stopped()) return nullptr;
        session->SendDue(0);
        session->Pump(1);
        if (session->Ended()) {
            failure = {session->EndLine(), session->ExitCode()};
            return nullptr;
        }
    }
    return session;
}

}  // namespace qv::net
