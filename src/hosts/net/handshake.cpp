// SPDX-License-Identifier: GPL-2.0-or-later
// The handshake of an online match over ENet. The joiner connects, then
// speaks the handshake of match_agreement.h. The host hears every caller
// at its door until one greets with this game and the match's code: it
// refuses another game or a wrong code and lets go of a caller that does
// not greet in time, and waits on for the invited one; with it, it agrees
// on the match, and lets it go (and waits on) if that fails.

#include "hosts/net/handshake.h"

#include <cstdio>
#include <map>

#include "hosts/net/counted_note.h"
#include "hosts/net/match_agreement.h"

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
// Wrong codes are said at most this often, with how many came.
constexpr milliseconds WrongCodeSpacing{1000};

std::string Differ(std::uint64_t ours) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "quindravolex: the other machine runs another version of the game (here protocol %u, game %016llx)",
                  unsigned{ProtocolVersion}, static_cast<unsigned long long>(ours));
    return text;
}

MatchTerms TermsOf(std::uint64_t fingerprint, const JoinCode& code) {
    MatchTerms terms;
    terms.Fingerprint = fingerprint;
    terms.Code = code;
    terms.Patience = HandshakeLimit;
    terms.StepLimit = HandshakeLimit;
    terms.Other = "the other machine";
    terms.OtherVersion = Differ(fingerprint);
    terms.Gone = "quindravolex: the other machine closed the connection";
    return terms;
}

class HostLobby {
public:
    HostLobby(NetLink& link, const HostSettings& settings, const StopCheck& stop)
        : Link(link), Settings(settings), Terms(TermsOf(settings.Fingerprint, settings.Code)) {
        Terms.StartTime = settings.StartTime;
        Terms.DelayTicks = settings.DelayTicks;
        Terms.Clock = settings.Clock;
        Wait.Stop = stop;
    }

    // Waits for a caller greeting with this game and the match's code;
    // false when a stop came.
    bool Greeted();

    std::optional<int> StopCode;
    const MatchTerms& Agreement() const { return Terms; }
    const Waiting& Waits() const { return Wait; }

    // "turned away" or "let go of", and why.
    static std::string Line(const std::string& caller, const char* what, const std::string& why) {
        return std::string("quindravolex: ") + what + " a caller from " + caller + ": " + why;
    }
    void Note(const std::optional<std::string>& line) const {
        if (line && Settings.Note) Settings.Note(*line);
    }

private:
    NetLink& Link;
    const HostSettings& Settings;
    MatchTerms Terms;
    Waiting Wait;
    // A guesser gets no line for each guess.
    CountedNote WrongCodes{WrongCodeSpacing};
};

bool HostLobby::Greeted() {
    std::map<NetLink::Caller, Clock::time_point> waiting;  // connected, not greeted yet
    for (;;) {
        StopCode = Wait.Stop();
        if (StopCode) return false;
        const NetLink::Event event = Link.Service(10);
        const Clock::time_point now = Clock::now();
        Note(WrongCodes.Due(now));
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (now - it->second < GreetingLimit) {
                ++it;
                continue;
            }
            Note(Line(Link.CallerName(it->first), "let go of", "no greeting in time"));
            Link.LetGo(it->first);
            it = waiting.erase(it);
        }
        if (event.Type == NetLink::Event::Kind::Connected) waiting[event.From] = now;
        if (event.Type == NetLink::Event::Kind::Gone) waiting.erase(event.From);
        // A caller is heard once, by its greeting; what else it sends is not.
        if (event.Type != NetLink::Event::Kind::Received || waiting.erase(event.From) == 0) continue;
        auto decoded = Decode(event.Bytes);
        const Message* message = std::get_if<Message>(&decoded);
        const Hello* hello = message ? std::get_if<Hello>(message) : nullptr;
        if (hello == nullptr) {
            Note(Line(Link.CallerName(event.From), "let go of", "no greeting of this game"));
            Link.LetGo(event.From);
        } else if (const auto refused = GreetingRefused(*hello, Terms)) {
            const std::string caller = Link.CallerName(event.From);
            if (*refused == RefusalReason::WrongCode)
                Note(WrongCodes.Add(Line(caller, "turned away", "a wrong code"), now));
            else
                Note(Line(caller, "turned away", "another version of the game"));
            Link.Refuse(event.From, Refusal{*refused});
        } else {
            Link.Choose(event.From);
            return true;
        }
    }
}

}  // namespace

std::unique_ptr<Session> HostMatch(const HostSettings& settings, const StopCheck& stop, NoMatch& failure) {
    std::string error;
    auto link = NetLink::Listen(settings.Address, settings.Port, error);
    if (!link) {
        failure = {"quindravolex: " + error, ExitNoMatch};
        return nullptr;
    }
    link->NoteWith(settings.Note);
    HostLobby lobby(*link, settings, stop);
    for (;;) {
        if (!lobby.Greeted()) {
            failure = {"", *lobby.StopCode};
            return nullptr;
        }
        const auto agreed = AgreeWithJoiner(*MatchWireOf(*link), lobby.Agreement(), lobby.Waits(), failure);
        if (agreed) {
            auto session = std::make_unique<Session>(MatchWireOf(std::move(link)), Player::One, agreed->Chosen);
            session->Take(agreed->Confirmation);
            return session;
        }
        if (failure.Line.empty()) return nullptr;  // a stop
        lobby.Note(HostLobby::Line(link->PeerName(), "let go of", failure.Line));
        link->Drop();
    }
}

std::unique_ptr<Session> JoinMatch(const JoinSettings& settings, const StopCheck& stop, NoMatch& failure) {
    std::string error;
    auto link = NetLink::Connect(settings.Host, settings.Port, error);
    if (!link) {
        failure = {"quindravolex: " + error, ExitNoMatch};
        return nullptr;
    }
    const Clock::time_point connectLimit = Clock::now() + ConnectLimit;
    while (!link->Connected() && Clock::now() < connectLimit) {
        if (const auto code = stop()) {
            failure = {"", *code};
            return nullptr;
        }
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
    return AgreeOnMatch(MatchWireOf(std::move(link)), Player::Two, TermsOf(settings.Fingerprint, settings.Code),
                        Waiting{stop, nullptr}, failure);
}

}  // namespace qv::net
