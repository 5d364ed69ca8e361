// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/input_delay.h"

#include <algorithm>
#include <vector>

#include "hosts/net/lockstep.h"

namespace qv::net {
namespace {

MachineTime Quantile(const std::vector<MachineTime>& sorted, std::size_t percent) {
    return sorted[(sorted.size() - 1) * percent / 100];
}

// Round trips as measured, none negative and none so long that the sums
// below could overflow: any beyond a minute calls for the longest delay
// anyway.
std::vector<MachineTime> Sorted(std::span<const MachineTime> roundTrips) {
    std::vector<MachineTime> sorted;
    sorted.reserve(roundTrips.size());
    for (const MachineTime trip : roundTrips) sorted.push_back(std::clamp<MachineTime>(trip, 0, Seconds(60)));
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace

MachineTime MedianRoundTrip(std::span<const MachineTime> roundTrips) {
    if (roundTrips.empty()) return 0;
    return Quantile(Sorted(roundTrips), 50);
}

std::uint8_t ChooseDelayTicks(std::span<const MachineTime> roundTrips) {
    if (roundTrips.empty()) return MaxDelayTicks;
    const std::vector<MachineTime> sorted = Sorted(roundTrips);
    const MachineTime median = Quantile(sorted, 50);
    // The slow tail of the way there: the 90th percentile's excess.
    const MachineTime jitter = Quantile(sorted, 90) - median;
    const MachineTime need = median / 2 + jitter + TickPeriod + Milliseconds(2);
    const MachineTime ticks = (need + TickPeriod - 1) / TickPeriod;
    return static_cast<std::uint8_t>(std::clamp<MachineTime>(ticks, MinDelayTicks, MaxDelayTicks));
}

std::uint8_t ChooseRollbackDelayTicks(std::uint16_t roundTripMs) {
    return roundTripMs >= 15 && roundTripMs <= 100 ? 1 : 0;
}

}  // namespace qv::net
