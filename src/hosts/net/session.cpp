// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/session.h"

#include "hosts/net/input_delay.h"

namespace qv::net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds PlayPingSpacing{1000};
constexpr std::uint32_t LingerMs = 2000;

}  // namespace

MachineTime SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

Session::Session(std::unique_ptr<MatchWire> wire, Player local, const Start& start)
    : Wire(std::move(wire)), Core(local, start.DelayTicks), Delay(start.DelayTicks), Kind(start.Clock),
      OwnDelay(start.Clock == MatchClock::Rollback ? ChooseRollbackDelayTicks(start.RoundTripMs) : start.DelayTicks),
      StartedAt(start.Time), RoundTrip(start.RoundTripMs), LastMoved(Clock::now()), LastPing(Clock::now()) {}

void Session::Pump(std::uint32_t waitMs) {
    if (Ended()) return;
    for (MatchWire::Event event = Wire->Service(waitMs); event.Type != MatchWire::Event::Kind::None && !Ended();
         event = Wire->Service(0)) {
        if (event.Type == MatchWire::Event::Kind::Gone) {
            // After its last word a peer may go: nothing is missing.
            if (!Core.PeerFinished())
                End(ExitConnectionLost, MatchEnd::ConnectionLost, "quindravolex: connection lost");
            return;
        }
        if (event.Type == MatchWire::Event::Kind::Received) Take(event.Bytes);
    }
    // Also after the peer's last word: its game ended, so ours ends soon
    // after, at the same machine time; one that does not is alone.
    if (!Ended() && Clock::now() - LastMoved > SilenceLimit)
        End(ExitConnectionLost, MatchEnd::ConnectionLost, "quindravolex: connection lost");
}

void Session::Take(const std::vector<std::uint8_t>& bytes) {
    auto decoded = Decode(bytes);
    if (const auto* error = std::get_if<DecodeError>(&decoded)) return Bad(error->Text);
    const Message& message = std::get<Message>(decoded);
    if (const auto* advance = std::get_if<Advance>(&message)) {
        const MachineTime bound = Core.Bound();
        if (const auto problem = Core.Take(*advance)) return Bad(*problem);
        if (Core.Bound() > bound) LastMoved = Clock::now();
    } else if (const auto* digest = std::get_if<Digest>(&message)) {
        if (!Core.TakeDigest(*digest)) return Bad("a digest out of order");
        if (Core.Disagrees()) Disagree();
    } else if (const auto* ping = std::get_if<Ping>(&message)) {
        Wire->Send(Pong{ping->Sequence, ping->Sent}, false);
    } else if (const auto* pong = std::get_if<Pong>(&message)) {
        if (const auto trip = Pings.Answer(*pong, SteadyNanoseconds()))
            RoundTrip = static_cast<std::uint32_t>(*trip / Milliseconds(1));
    } else if (const auto* goodbye = std::get_if<Goodbye>(&message)) {
        if (goodbye->Reason == Farewell::Disagreed)
            End(ExitDisagreed, MatchEnd::Disagreed, "quindravolex: the two machines no longer play the same match");
        else
            End(0, MatchEnd::OtherLeft, "quindravolex: the other player left the match");
    }
    // The handshake's messages are repeated until answered: a late copy
    // changes nothing.
}

void Session::SendDue(MachineTime now) {
    if (Ended()) return;
    if (Core.AdvanceDue(now) || Clock::now() - LastAdvance >= std::chrono::nanoseconds(RepeatSpacing)) {
        LastAdvance = Clock::now();
        Wire->Send(Core.Outgoing(now), false);
    }
    if (Clock::now() - LastPing >= PlayPingSpacing) {
        LastPing = Clock::now();
        Wire->Send(Pings.Next(SteadyNanoseconds()), false);
    }
}

void Session::Record(std::uint64_t tick, std::uint64_t hash) {
    if (Ended()) return;
    if (Core.Record(tick, hash)) Wire->Send(Digest{tick, hash}, false);
    if (Core.Disagrees()) Disagree();
}

void Session::Disagree() {
    // The peer must hear it, not take our going for a lost connection.
    Wire->Send(Goodbye{Farewell::Disagreed}, true);
    Wire->Close(LingerMs);
    End(ExitDisagreed, MatchEnd::Disagreed, "quindravolex: the two machines no longer play the same match");
}

void Session::Leave() {
    if (Ended()) return;
    Wire->Send(Goodbye{Farewell::Left}, true);
    Wire->Close(LingerMs);
    End(0, MatchEnd::Played, "");
}

void Session::Finish(MachineTime now) {
    if (Ended()) return;
    Core.Finish();
    Wire->Send(Core.Outgoing(now), true);
    Wire->Close(LingerMs);
    End(0, MatchEnd::Played, "");
}

void Session::End(int code, MatchEnd reason, std::string line) {
    EndCode = code;
    Reason = reason;
    Line = std::move(line);
}

void Session::Bad(const std::string& what) {
    End(ExitConnectionLost, MatchEnd::BadMessage,
        "quindravolex: connection ended: the other machine sent a bad message (" + what + ")");
}

}  // namespace qv::net
