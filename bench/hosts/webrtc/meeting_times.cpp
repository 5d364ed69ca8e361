// SPDX-License-Identifier: GPL-2.0-or-later
// How long two windows take to meet through the page's server, and the
// round trip of their data channels once they have: ROUNDS meetings on the
// server at URL, each from the first window's start to both connected, and
// then TRIPS small messages sent and echoed on each channel, one at a time.
// Prints the median and the 90th percentile of each.
//
//   qv_bench_webrtc_meeting URL [ROUNDS [TRIPS]]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "hosts/webrtc/page_meeting.h"
#include "hosts/webrtc/server_address.h"

namespace {

using namespace qv::webrtc;
using Clock = std::chrono::steady_clock;
using Phase = MeetingState::Phase;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Waits (at most a minute) for `meeting` to be in `phase`; false when it failed.
bool Reach(PageMeeting& meeting, Phase phase) {
    MeetingState seen = meeting.State();
    const Clock::time_point limit = Clock::now() + std::chrono::minutes(1);
    while (seen.Now != phase && seen.Now != Phase::Failed && Clock::now() < limit)
        seen = meeting.WaitForChange(seen, 100);
    if (seen.Now != phase) std::fprintf(stderr, "the meeting did not get there: %s\n", seen.Words.c_str());
    return seen.Now == phase;
}

// Each message of `from` comes back from `to`, which echoes it.
std::vector<double> RoundTrips(PageMeeting& from, PageMeeting& to, bool reliable, int trips) {
    std::vector<double> times;
    std::vector<std::uint8_t> bytes(24, 0x5a);
    for (int i = 0; i < trips; ++i) {
        bytes[0] = static_cast<std::uint8_t>(i);
        const Clock::time_point sent = Clock::now();
        from.Send(bytes, reliable);
        const auto there = to.Next(1000);
        if (!there || there->Gone) continue;  // lost on the unreliable channel
        to.Send(there->Bytes, reliable);
        const auto back = from.Next(1000);
        if (back && !back->Gone && back->Bytes == bytes) times.push_back(Ms(Clock::now() - sent));
    }
    return times;
}

void Say(const char* what, std::vector<double> values, const char* unit) {
    if (values.empty()) {
        std::printf("%-44s none\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
    };
    std::printf("%-44s median %8.3f %s, p90 %8.3f %s, min %8.3f, max %8.3f (%zu)\n", what, at(0.5), unit, at(0.9), unit,
                values.front(), values.back(), values.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv_bench_webrtc_meeting URL [ROUNDS [TRIPS]]\n");
        return 2;
    }
    const auto parsed = ParseServerAddress(argv[1], false);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    const int trips = argc > 3 ? std::atoi(argv[3]) : 200;
    std::vector<double> meetings;
    std::vector<double> reliable;
    std::vector<double> unreliable;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        PageMeeting maker(std::get<ServerAddress>(parsed));
        if (!Reach(maker, Phase::Waiting)) return 1;
        auto joining = std::get<ServerAddress>(ParseServerAddress(maker.State().Link, true));
        PageMeeting joiner(joining);
        if (!Reach(maker, Phase::Connected) || !Reach(joiner, Phase::Connected)) return 1;
        meetings.push_back(Ms(Clock::now() - start));
        for (const double trip : RoundTrips(maker, joiner, true, trips)) reliable.push_back(trip);
        for (const double trip : RoundTrips(maker, joiner, false, trips)) unreliable.push_back(trip);
    }
    Say("start to both connected", meetings, "ms");
    Say("round trip, \"handshake\" (reliable, ordered)", reliable, "ms");
    Say("round trip, \"advances\" (unordered, no resend)", unreliable, "ms");
    return 0;
}
