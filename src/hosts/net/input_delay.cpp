#include "hosts/net/input_delay.h"

#include <algorithm>
#include <vector>

#include "hosts/net/lockstep.h"

namespace qv::net {
namespace {

MachineTime Quantile(std::vector<MachineTime> sorted, std::size_t percent) {
    return sorted[(sorted.size() - 1) * percent / 100];
}

}  // namespace

MachineTime MedianRoundTrip(std::span<const MachineTime> roundTrips) {
    if (roundTrips.empty()) return 0;
    std::vector<MachineTime> sorted(roundTrips.begin(), roundTrips.end());
    std::sort(sorted.begin(), sorted.end());
    return Quantile(sorted, 50);
}

std::uint8_t ChooseDelayTicks(std::span<const MachineTime> roundTrips) {
    if (roundTrips.empty()) return MaxDelayTicks;
    std::vector<MachineTime> sorted(roundTrips.begin(), roundTrips.end());
    std::sort(sorted.begin(), sorted.end());
    const MachineTime median = Quantile(sorted, 50);
    // The slow tail of the way there: the 90th percentile's excess.
    const MachineTime jitter = Quantile(sorted, 90) - median;
    const MachineTime need = median / 2 + jitter + TickPeriod + Milliseconds(2);
    const MachineTime ticks = (need + TickPeriod - 1) / TickPeriod;
    return static_cast<std::uint8_t>(std::clamp<MachineTime>(ticks, MinDelayTicks, MaxDelayTicks));
}

}  // namespace qv::net
