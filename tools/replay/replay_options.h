#pragma once
// The replay tool's command line:
//   quindravolex-replay SCRIPT [--trace FILE] [--png MS:FILE]... [--until MS] [--scale N]

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/machine_types.h"

namespace qv::replay {

inline constexpr std::string_view Usage =
    "usage: quindravolex-replay SCRIPT [--trace FILE] [--png MS:FILE]... [--until MS] [--scale N]";

struct PngRequest {
    MachineTime When = 0;
    std::string Path;
};

struct ReplayOptions {
    std::string Script;
    std::optional<std::string> Trace;
    std::vector<PngRequest> Pngs;  // in the order given
    std::optional<MachineTime> Until;
    int Scale = 1;  // each screen pixel becomes Scale x Scale pixels of a PNG
};

inline constexpr int MaxScale = 4;

// The options, or what is wrong with the command line.
std::variant<ReplayOptions, std::string> ParseOptions(std::span<const std::string_view> args);

}  // namespace qv::replay
