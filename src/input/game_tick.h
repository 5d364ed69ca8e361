#pragma once
// The 35 Hz game tick: turns and drives both cars while their keys are down
// and keeps them inside the arena.

#include <cstdint>

#include "flow/game.h"

namespace qv {

inline constexpr std::uint16_t TickRate = 35;
inline constexpr std::uint16_t MaxCarX = 285;
inline constexpr std::uint16_t MaxCarY = 154;

// Programs timer channel 0 for `rate` ticks a second.
void SetTickRate(Machine& pc, std::uint16_t rate);
// The timer's standard rate, with the previous timer handler back in its vector.
void RestoreTickRate(Game& game);
// Runs once per timer period; the context is the Game.
void TickHandler(void* context);
// A coordinate above 65000 has gone below 0 and becomes 0; then the limit.
std::uint16_t ClampCoordinate(std::uint16_t value, std::uint16_t limit);
// Adds the pending step to a car's position, modulo 65536.
void ApplyStep(PlayerCar& car, Step step);

}  // namespace qv
