// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/input_delay.h"
#include "hosts/net/protocol.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qv::net {
namespace {

std::vector<MachineTime> Trips(std::initializer_list<double> ms) {
    std::vector<MachineTime> trips;
    for (double m : ms) trips.push_back(static_cast<MachineTime>(m * 1e6));
    return trips;
}

TEST(InputDelay, TheSmallestDelayThatCoversTheLink) {
    const struct {
        std::vector<MachineTime> Trips;
        std::uint8_t Ticks;
    } cases[] = {
        // The same machine: half a tick between horizons, half for a loss.
        {Trips({0.1, 0.1, 0.2, 0.1}), 2},
        // 50 ms there and back, 10 ms of jitter.
        {Trips({45, 50, 52, 48, 55, 60, 50, 47, 53, 58}), 3},
        // Across an ocean.
        {Trips({180, 190, 185, 200, 240}), 5},
        // Nothing sane: as much delay as the protocol allows.
        {Trips({5000}), MaxDelayTicks},
        {{}, MaxDelayTicks},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseDelayTicks(c.Trips), c.Ticks);
}

TEST(InputDelay, RollbackDelaysOwnKeysATickOnlyOnALinkOfAFewTicks) {
    const struct {
        std::uint16_t RoundTripMs;
        std::uint8_t Ticks;
    } cases[] = {{0, 0}, {14, 0}, {15, 1}, {50, 1}, {100, 1}, {101, 0}, {165, 0}, {65535, 0}};
    for (const auto& c : cases) EXPECT_EQ(ChooseRollbackDelayTicks(c.RoundTripMs), c.Ticks) << c.RoundTripMs;
}

TEST(InputDelay, ExtremeRoundTripsGiveTheLongestOrShortestDelay) {
    // Whatever a peer made of its answers, no arithmetic overflows.
    constexpr MachineTime most = std::numeric_limits<MachineTime>::max();
    constexpr MachineTime least = std::numeric_limits<MachineTime>::min();
    EXPECT_EQ(ChooseDelayTicks(std::vector<MachineTime>{most, most, most}), MaxDelayTicks);
    EXPECT_EQ(ChooseDelayTicks(std::vector<MachineTime>{least, most, most}), MaxDelayTicks);
    EXPECT_EQ(ChooseDelayTicks(std::vector<MachineTime>{least, least, least}), 2);
    EXPECT_EQ(MedianRoundTrip(std::vector<MachineTime>{most, most, least}), Seconds(60));
}

}  // namespace
}  // namespace qv::net
