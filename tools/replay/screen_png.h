#pragma once
// The VGA screen as a PNG: video memory seen through the DAC.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace qv::replay {

// A 6-bit DAC value as the 8 bits a monitor shows: the top bits repeated in
// the low ones, so 0 stays black and 63 becomes full white.
constexpr std::uint8_t ExpandDac(std::uint8_t value) {
    return static_cast<std::uint8_t>((value << 2) | (value >> 4));
}

// 8-bit RGB, rows top to bottom, each screen pixel a scale x scale block.
std::vector<std::uint8_t> ScreenRgb(const VideoMemory& screen, const DacColours& dac, int scale);

// False if the file cannot be written.
bool WriteScreenPng(const std::string& path, const VideoMemory& screen, const DacColours& dac, int scale);

}  // namespace qv::replay
