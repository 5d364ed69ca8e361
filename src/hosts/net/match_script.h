#pragma once
// The match's key script, in the replay tool's format: the time of day both
// machines started at, then every key event in the order both delivered it,
// stamped to the nanosecond. Replayed, it plays the very same match.

#include <string>

#include "hosts/net/protocol.h"

namespace qv::net {

// "start 07:30:00.00"
std::string StartLine(TimeOfDay start);
// "1234.567891 down space": virtual milliseconds, up to six decimals.
std::string KeyLine(const NetKey& event);

}  // namespace qv::net
