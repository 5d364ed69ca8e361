// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Key scripts: the timed input of a run, one event a line, as the replay
// tool reads them, the window records and watches them.
//
//   start 07:30:00.00     the time of day the machine starts at (first line only)
//   250 down space        a key goes down or up (250 virtual ms after start)
//   300 up space
//   900 byte 0xE0         one raw byte from the keyboard
//   5000 close            the window is closed
//   5000.5 end            the recorded program ended by itself (last line only)
//
// `#` starts a comment; blank lines are ignored. Times never decrease and may
// carry up to six decimals (down to the nanosecond).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hosts/shared/key_timeline.h"
#include "platform/machine_types.h"

namespace qv {

// The latest time a script or an option may name: about eleven and a half
// days, far beyond any run, and far from overflowing machine time.
inline constexpr MachineTime LatestTime = Milliseconds(1'000'000'000);

// No event needs more than a few dozen bytes; a longer line, comment
// included, is a file that is not a key script.
inline constexpr std::size_t MaxLineBytes = 4096;

struct KeyScript {
    std::optional<TimeOfDay> Start;
    std::vector<ScriptEvent> Events;
    // A recording's end line: the script holds the whole run. A recording
    // without one was cut short (by a signal, a crash or a full disk).
    std::optional<MachineTime> End;
};

struct ScriptError {
    std::size_t Line = 0;  // from 1
    std::string Message;
};

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text);

// A time in milliseconds as scripts and options write it: digits, optionally
// a point and up to six more. Nothing else, and nothing after LatestTime.
std::optional<MachineTime> ParseMilliseconds(std::string_view text);

// The lines a recording writes, each ending in a newline, read back by
// ParseKeyScript as they were: every time to the nanosecond.
std::string StartLine(TimeOfDay start);
std::string EventLine(const ScriptEvent& event);
std::string EndLine(MachineTime when);

}  // namespace qv
