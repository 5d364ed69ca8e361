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
//   5200 horizon          nothing before 5200 is still to come (a live stream)
//   5000.5 end            the recorded program ended by itself (last line only)
//
// `#` starts a comment; blank lines are ignored. Times never decrease and may
// carry up to six decimals (down to the nanosecond). A horizon only says how
// far a script read while it is written is known: a script replays the same
// with or without its horizon lines.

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
    // The last horizon line's time: every event before it is given.
    std::optional<MachineTime> Horizon;
};

struct ScriptError {
    std::size_t Line = 0;  // from 1
    std::string Message;
};

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text);

// A key script read as it comes, a piece at a time (a match streamed while it
// is played): each whole line is read as ParseKeyScript reads it, and the
// events read so far can be taken away while the rest is still to come.
class KeyScriptReader {
public:
    // Reads the whole lines in what came so far and `text`; a line cut at
    // the end of `text` waits for its rest. The first bad line's error; after
    // one, the reader reads nothing more and says it again.
    std::optional<ScriptError> Feed(std::string_view text);
    // The stream is over: its last line, if it has no newline, is read.
    std::optional<ScriptError> Finish();

    // What was read so far, its events since they were last taken.
    const KeyScript& Script() const { return Read; }
    std::vector<ScriptEvent> TakeEvents();
    // Every event before this time is given (a horizon line, or an event's
    // time, since times never decrease); none before the first such line.
    std::optional<MachineTime> Known() const;
    // The first event line is read: the start time is known.
    bool Begun() const { return !FirstEventLine; }

private:
    std::optional<ScriptError> ReadLine(std::string_view line);

    KeyScript Read;
    std::optional<MachineTime> LastEvent;
    std::optional<ScriptError> Error;
    std::string Partial;
    std::size_t LineNumber = 0;
    bool FirstEventLine = true;
};

// A time in milliseconds as scripts and options write it: digits, optionally
// a point and up to six more. Nothing else, and nothing after LatestTime.
std::optional<MachineTime> ParseMilliseconds(std::string_view text);

// The lines a recording writes, each ending in a newline, read back by
// ParseKeyScript as they were: every time to the nanosecond.
std::string StartLine(TimeOfDay start);
std::string EventLine(const ScriptEvent& event);
std::string EndLine(MachineTime when);
std::string HorizonLine(MachineTime when);

}  // namespace qv
