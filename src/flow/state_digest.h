#pragma once
// A 64-bit digest of what a match is: both cars, the bonus item, the scores
// and energies, and the timer ticks served. Two machines playing the same
// match have the same digest after every tick.

#include <cstdint>

#include "flow/game.h"

namespace qv {

std::uint64_t StateDigest(const Game& game);

}  // namespace qv
