// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Two ends of a match's wire in memory: what one end sends, the other takes
// in order at its next Service; each end may be used on a thread of its own.
// A test loses an end's unreliable messages, or reads and writes the raw
// bytes as a peer that is no game would.

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "hosts/net/match_wire.h"

namespace qv::test {

class MemoryWire final : public net::MatchWire {
public:
    struct Line {
        std::deque<std::vector<std::uint8_t>> Queue[2];
        bool Closed[2] = {false, false};
        std::mutex Guard;
    };
    MemoryWire(std::shared_ptr<Line> line, int end) : Shared(std::move(line)), End(end) {}

    Event Service(std::uint32_t) override {
        const std::lock_guard lock(Shared->Guard);
        auto& in = Shared->Queue[End];
        if (in.empty()) return {Shared->Closed[1 - End] ? Event::Kind::Gone : Event::Kind::None, {}};
        Event event{Event::Kind::Received, std::move(in.front())};
        in.pop_front();
        return event;
    }
    void Send(const net::Message& message, bool reliable) override { SendBytes(net::Encode(message), reliable); }
    void SendBytes(std::vector<std::uint8_t> bytes, bool reliable = false) {
        const std::lock_guard lock(Shared->Guard);
        if (!reliable && (Losing || LoseNext > 0)) {
            LoseNext -= LoseNext > 0 ? 1 : 0;
            return;
        }
        Shared->Queue[1 - End].push_back(std::move(bytes));
    }
    void Close(std::uint32_t) override {
        const std::lock_guard lock(Shared->Guard);
        Shared->Closed[End] = true;
    }
    std::string PeerName() const override { return "the other end"; }

    // Unreliable messages sent meanwhile are lost; so are the next few.
    bool Losing = false;
    int LoseNext = 0;

private:
    std::shared_ptr<Line> Shared;
    int End;
};

inline std::pair<std::unique_ptr<MemoryWire>, std::unique_ptr<MemoryWire>> MemoryWires() {
    auto line = std::make_shared<MemoryWire::Line>();
    return {std::make_unique<MemoryWire>(line, 0), std::make_unique<MemoryWire>(line, 1)};
}

}  // namespace qv::test
