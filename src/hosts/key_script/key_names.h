// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Keys by name, as key scripts write them: esc, space, enter, the arrows
// (grey keys, sent with E0h), a letter or digit, 0xNN for any other make
// code, 0xE0NN for any other grey key and pause for Pause.

#include <optional>
#include <string>
#include <string_view>

#include "hosts/shared/pc_keys.h"  // the keys named here, for the users of the names
#include "platform/machine_types.h"

namespace qv {

std::optional<PcKey> PcKeyByName(std::string_view name);
// The name PcKeyByName reads back as `key`: letters in lower case.
std::string PcKeyName(PcKey key);

}  // namespace qv
