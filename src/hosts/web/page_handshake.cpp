// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/page_handshake.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "hosts/net/input_delay.h"
#include "hosts/web/web_wire.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The other page starts its side when it sees the connection, as this one
// does: a few seconds cover a page busy loading.
constexpr milliseconds HandshakeLimit{10000};
// For another match, the other player presses "Play again" when they will:
// the page waits for them as long as the connection lasts.
constexpr std::chrono::hours AgainLimit{24};
constexpr milliseconds PingSpacing{25};
constexpr std::size_t RoundTripSamples = 16;
// The moment to start leaves a round trip and this for the Start's way.
constexpr milliseconds StartMargin{60};
constexpr double StepMs = 5;

const char* const OtherVersion = "quindravolex: the other page runs another version of the game";

// Waits until `until` for a message from the other page; none when the time
// is up, the page is gone (`gone` set) or sent what is no message.
std::optional<net::Message> Next(WebWire& wire, Clock::time_point until, bool& gone) {
    for (;;) {
        net::MatchWire::Event event = wire.Service(0);
        if (event.Type == net::MatchWire::Event::Kind::Gone) {
            gone = true;
            return std::nullopt;
        }
        if (event.Type == net::MatchWire::Event::Kind::Received) {
            auto decoded = net::Decode(event.Bytes);
            if (auto* message = std::get_if<net::Message>(&decoded)) return std::move(*message);
            return std::nullopt;
        }
        const Clock::time_point now = Clock::now();
        if (now >= until) return std::nullopt;
        const double left = std::chrono::duration<double, std::milli>(until - now).count();
        PageNetSleep(std::min(left, StepMs));
    }
}

// Until `moment`: the session's first horizons go (they tell the other page
// this one is there), pings are answered. False when the session ended.
bool AwaitStart(net::Session& session, Clock::time_point moment, net::NoMatch& failure) {
    while (Clock::now() < moment) {
        session.SendDue(0);
        session.Pump(0);
        if (session.Ended()) {
            failure = {session.EndLine(), session.ExitCode(), session.EndReason()};
            return false;
        }
        PageNetSleep(1);
    }
    return true;
}

std::unique_ptr<net::Session> HostMatch(const PageMatchSettings& settings, net::NoMatch& failure) {
    auto wire = std::make_unique<WebWire>();
    const Clock::time_point greetingLimit = Clock::now() + (settings.Again ? AgainLimit : HandshakeLimit);
    bool gone = false;
    for (;;) {
        const auto message = Next(*wire, greetingLimit, gone);
        if (gone || Clock::now() >= greetingLimit) {
            failure = {gone ? "quindravolex: the other player left the match"
                            : "quindravolex: no greeting from the other page",
                       net::ExitNoMatch, gone ? net::MatchEnd::OtherLeft : net::MatchEnd::NoStart};
            return nullptr;
        }
        const auto* hello = message ? std::get_if<net::Hello>(&*message) : nullptr;
        if (hello == nullptr) continue;
        if (hello->Version != net::ProtocolVersion || hello->Fingerprint != settings.Fingerprint) {
            wire->Send(net::Refusal{net::RefusalReason::OtherGame}, true);
            failure = {OtherVersion, net::ExitNoMatch, net::MatchEnd::OtherVersion};
            return nullptr;
        }
        break;
    }
    const Clock::time_point limit = Clock::now() + HandshakeLimit;
    net::PingBook pings;
    std::vector<MachineTime> trips;
    Clock::time_point nextPing = Clock::now();
    while (trips.size() < RoundTripSamples) {
        if (Clock::now() >= limit || gone) {
            failure = {"quindravolex: no answer to the pings of this page", net::ExitNoMatch};
            return nullptr;
        }
        // The next ping goes once the last is answered: a hidden tab's timers
        // may wake it only once a second, an arrival at once.
        if (Clock::now() >= nextPing) {
            wire->Send(pings.Next(net::SteadyNanoseconds()), false);
            nextPing = Clock::now() + PingSpacing;
        }
        const auto message = Next(*wire, std::min(nextPing, limit), gone);
        if (!message) continue;
        if (const auto* pong = std::get_if<net::Pong>(&*message)) {
            if (const auto trip = pings.Answer(*pong, net::SteadyNanoseconds())) trips.push_back(*trip);
            nextPing = Clock::now();
        }
    }
    const MachineTime median = net::MedianRoundTrip(trips);
    const auto lead = milliseconds(median / Milliseconds(1)) + StartMargin;
    const net::Start start{settings.StartTime, net::ChooseDelayTicks(trips), static_cast<std::uint16_t>(lead.count()),
                           static_cast<std::uint16_t>(std::min<MachineTime>(median / Milliseconds(1), 65535))};
    wire->Send(start, true);
    const Clock::time_point moment = Clock::now() + std::chrono::nanoseconds(median / 2) + lead;
    auto session = std::make_unique<net::Session>(std::move(wire), net::Player::One, start);
    if (!AwaitStart(*session, moment, failure)) return nullptr;
    return session;
}

std::unique_ptr<net::Session> JoinMatch(const PageMatchSettings& settings, net::NoMatch& failure) {
    auto wire = std::make_unique<WebWire>();
    wire->Send(net::Hello{net::ProtocolVersion, settings.Fingerprint, {}}, true);
    const Clock::time_point limit = Clock::now() + (settings.Again ? AgainLimit : HandshakeLimit);
    bool gone = false;
    std::optional<net::Start> start;
    while (!start) {
        const auto message = Next(*wire, limit, gone);
        if (gone || Clock::now() >= limit) {
            failure = {
                gone ? "quindravolex: the other player left the match" : "quindravolex: no start from the other page",
                net::ExitNoMatch, gone ? net::MatchEnd::OtherLeft : net::MatchEnd::NoStart};
            return nullptr;
        }
        if (!message) continue;
        if (const auto* ping = std::get_if<net::Ping>(&*message))
            wire->Send(net::Pong{ping->Sequence, ping->Sent}, false);
        if (std::holds_alternative<net::Refusal>(*message)) {
            failure = {OtherVersion, net::ExitNoMatch, net::MatchEnd::OtherVersion};
            return nullptr;
        }
        if (const auto* chosen = std::get_if<net::Start>(&*message)) start = *chosen;
    }
    const Clock::time_point moment = Clock::now() + milliseconds(start->LeadMs);
    auto session = std::make_unique<net::Session>(std::move(wire), net::Player::Two, *start);
    if (!AwaitStart(*session, moment, failure)) return nullptr;
    return session;
}

}  // namespace

std::unique_ptr<net::Session> AgreeOnPageMatch(const PageMatchSettings& settings, net::NoMatch& failure) {
    return settings.Local == net::Player::One ? HostMatch(settings, failure) : JoinMatch(settings, failure);
}

}  // namespace qv
