#pragma once
// Which PC key each SDL scancode stands for. Keys are positions, so the map
// holds whatever the desktop's layout.

#include <SDL_scancode.h>

#include <optional>

#include "platform/machine_types.h"

namespace qv {

std::optional<PcKey> PcKeyForScancode(SDL_Scancode scancode);

}  // namespace qv
