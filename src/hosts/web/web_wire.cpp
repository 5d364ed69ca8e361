// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_wire.h"

#include "hosts/net/session.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <variant>

// www/online.js keeps Module.qvNet while the page plays online; without it
// the page is never connected.
// clang-format off
EM_JS(int, qv_net_role, (), { return Module.qvNet ? Module.qvNet.role() : 0; });
EM_JS(void, qv_net_send, (int reliable, const std::uint8_t* bytes, int size), {
    if (Module.qvNet) Module.qvNet.send(reliable != 0, HEAPU8.slice(bytes, bytes + size));
});
// The next message that came into `bytes`: its size, 0 for none, -1 once
// the other page is gone, -2 for one longer than `capacity` (dropped).
EM_JS(int, qv_net_next, (std::uint8_t * bytes, int capacity), {
    if (!Module.qvNet) return -1;
    var message = Module.qvNet.next();
    if (message == null) return 0;
    if (message == 'gone') return -1;
    if (message.length > capacity) return -2;
    HEAPU8.set(message, bytes);
    return message.length;
});
EM_ASYNC_JS(void, qv_net_sleep, (double ms), {
    await new Promise(function(resolve) {
        var timer = setTimeout(done, Math.ceil(ms));
        function done() {
            clearTimeout(timer);
            Module.qvWake = null;
            resolve();
        }
        Module.qvWake = done;
    });
});
EM_JS(int, qv_net_lockstep, (), { return Module.qvNet && Module.qvNet.lockstep ? 1 : 0; });
EM_JS(void, qv_net_started, (int rollback, int delayTicks, double delayMs, int roundTripMs, int silenceMs), {
    if (Module.qvNet) Module.qvNet.started(rollback != 0, delayTicks, delayMs, roundTripMs, silenceMs);
});
EM_JS(void, qv_net_round_trip, (double ms), {
    if (Module.qvNet) Module.qvNet.roundTrip(ms);
});
EM_ASYNC_JS(int, qv_net_again, (), {
    var again = Module.qvNet ? await Module.qvNet.again() : false;
    return again ? 1 : 0;
});
EM_JS(void, qv_net_stalls, (double count, double longestMs, double totalMs), {
    if (Module.qvNet) Module.qvNet.stalls(count, longestMs, totalMs);
});
// `byTicks`: how many corrections played each number of ticks again.
EM_JS(void, qv_net_corrections, (double count, double ticks, double most, const double* byTicks, int size), {
    if (Module.qvNet && Module.qvNet.corrections)
        Module.qvNet.corrections(count, ticks, most, Array.from(HEAPF64.subarray(byTicks >> 3, (byTicks >> 3) + size)));
});
EM_JS(void, qv_net_ended, (const char* reason), {
    if (Module.qvNet) Module.qvNet.ended(UTF8ToString(reason));
});
// clang-format on

namespace qv {

net::MatchWire::Event WebWire::Service(std::uint32_t) {
    std::array<std::uint8_t, net::MaxMessageBytes> bytes{};
    const int size = qv_net_next(bytes.data(), static_cast<int>(bytes.size()));
    if (size == 0) return {};
    if (size == -1) return {Event::Kind::Gone, {}};
    // Longer than any message: the codec refuses it as it refuses one here.
    if (size < 0) return {Event::Kind::Received, std::vector<std::uint8_t>(net::MaxMessageBytes + 1)};
    std::vector<std::uint8_t> received(bytes.begin(), bytes.begin() + size);
    // The match's own pings measure the round trip the page shows: the page
    // sends none of its own while a match runs.
    const auto decoded = net::Decode(received);
    if (const auto* message = std::get_if<net::Message>(&decoded)) {
        // A pong that answers no ping of this page's clock is left out.
        const auto* pong = std::get_if<net::Pong>(message);
        const auto now = static_cast<std::uint64_t>(net::SteadyNanoseconds());
        if (pong != nullptr && pong->Sent <= now && now - pong->Sent < 60'000'000'000ULL)
            qv_net_round_trip(static_cast<double>(now - pong->Sent) / 1e6);
    }
    return {Event::Kind::Received, std::move(received)};
}

void WebWire::Send(const net::Message& message, bool reliable) {
    const std::vector<std::uint8_t> bytes = net::Encode(message);
    qv_net_send(reliable ? 1 : 0, bytes.data(), static_cast<int>(bytes.size()));
}

int PageNetRole() { return qv_net_role(); }
void PageNetSleep(double ms) { qv_net_sleep(ms); }
bool PageNetLockstepAsked() { return qv_net_lockstep() != 0; }
void PageNetStarted(bool rollback, std::uint8_t delayTicks, std::uint32_t roundTripMs) {
    qv_net_started(rollback ? 1 : 0, delayTicks,
                   static_cast<double>(delayTicks) * static_cast<double>(net::TickPeriod) / 1e6,
                   static_cast<int>(roundTripMs), static_cast<int>(net::SilenceLimit.count()));
}
bool PageNetAgain() { return qv_net_again() != 0; }
void PageNetStalls(const net::Stalls& stalls) {
    qv_net_stalls(static_cast<double>(stalls.Count), static_cast<double>(stalls.Longest) / 1e6,
                  static_cast<double>(stalls.Total) / 1e6);
}
void PageNetCorrections(const net::Corrections& made) {
    std::array<double, std::tuple_size_v<decltype(made.ByTicks)>> byTicks{};
    std::copy(made.ByTicks.begin(), made.ByTicks.end(), byTicks.begin());
    qv_net_corrections(static_cast<double>(made.Count), static_cast<double>(made.TicksPlayedAgain),
                       static_cast<double>(made.MostTicksPlayedAgain), byTicks.data(),
                       static_cast<int>(byTicks.size()));
}
void PageNetEnded(net::MatchEnd reason) { qv_net_ended(net::MatchEndName(reason)); }

}  // namespace qv
