// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The input delay D, chosen from round trips measured at the handshake: the
// smallest number of ticks that covers the way to the peer, its jitter, and
// the half tick between two horizons plus the half tick a lost message costs.

#include <cstdint>
#include <span>

#include "platform/machine_types.h"

namespace qv::net {

std::uint8_t ChooseDelayTicks(std::span<const MachineTime> roundTrips);

// The rollback clock's delay of a player's own keys in play, from the
// round trip the host measured: none on a link without delay, nor on a long
// one, where a tick would not bring the other side's keys in time; one tick
// on a link of a few ticks' round trip, where it lets most of them come
// before their moment (a quarter of the corrections at 50 ms).
std::uint8_t ChooseRollbackDelayTicks(std::uint16_t roundTripMs);

// The middle of the measured round trips.
MachineTime MedianRoundTrip(std::span<const MachineTime> roundTrips);

}  // namespace qv::net
