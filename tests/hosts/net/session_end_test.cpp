// SPDX-License-Identifier: GPL-2.0-or-later
// How a session ends, as a host words it: the reason beside the line and
// the exit code, for every way a match ends.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "hosts/net/session.h"

namespace qv::net {
namespace {

// A wire that hands the session what a test queued, and keeps what it sent.
class QueuedWire final : public MatchWire {
public:
    explicit QueuedWire(std::deque<Event>& incoming) : Incoming(incoming) {}
    Event Service(std::uint32_t) override {
        if (Incoming.empty()) return {};
        Event event = std::move(Incoming.front());
        Incoming.pop_front();
        return event;
    }
    void Send(const Message&, bool) override {}
    void Close(std::uint32_t) override {}
    std::string PeerName() const override { return "the test"; }

private:
    std::deque<Event>& Incoming;
};

MatchWire::Event Received(const Message& message) { return {MatchWire::Event::Kind::Received, Encode(message)}; }

struct EndCase {
    const char* What;
    std::function<void(Session&, std::deque<MatchWire::Event>&)> Do;
    int ExitCode;
    MatchEnd Reason;
    const char* Name;
};

TEST(SessionEnd, EveryEndHasItsReason) {
    const EndCase cases[] = {
        {"the other player's farewell",
         [](Session& s, auto& in) {
             in.push_back(Received(Goodbye{Farewell::Left}));
             s.Pump(0);
         },
         0, MatchEnd::OtherLeft, "other-left"},
        {"the other machine disagreeing",
         [](Session& s, auto& in) {
             in.push_back(Received(Goodbye{Farewell::Disagreed}));
             s.Pump(0);
         },
         ExitDisagreed, MatchEnd::Disagreed, "disagreed"},
        {"the wire gone",
         [](Session& s, auto& in) {
             in.push_back({MatchWire::Event::Kind::Gone, {}});
             s.Pump(0);
         },
         ExitConnectionLost, MatchEnd::ConnectionLost, "connection-lost"},
        {"bytes that are no message",
         [](Session& s, auto& in) {
             in.push_back({MatchWire::Event::Kind::Received, {0xff, 0x00, 0x13}});
             s.Pump(0);
         },
         ExitConnectionLost, MatchEnd::BadMessage, "bad-message"},
        {"this side leaving", [](Session& s, auto&) { s.Leave(); }, 0, MatchEnd::Played, "played"},
        {"this side's game over", [](Session& s, auto&) { s.Finish(0); }, 0, MatchEnd::Played, "played"},
    };
    for (const EndCase& c : cases) {
        std::deque<MatchWire::Event> incoming;
        Session session(std::make_unique<QueuedWire>(incoming), Player::One, Start{});
        c.Do(session, incoming);
        ASSERT_TRUE(session.Ended()) << c.What;
        EXPECT_EQ(session.ExitCode(), c.ExitCode) << c.What;
        EXPECT_EQ(session.EndReason(), c.Reason) << c.What;
        EXPECT_STREQ(MatchEndName(session.EndReason()), c.Name) << c.What;
    }
}

}  // namespace
}  // namespace qv::net
