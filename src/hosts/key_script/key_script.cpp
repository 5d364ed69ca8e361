// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/key_script/key_script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "hosts/key_script/key_names.h"
#include "hosts/key_script/shown_text.h"

namespace qv {
namespace {

constexpr std::size_t MaxTokens = 4;

// The words of one line, comment and surrounding blanks removed. One word
// more than any event needs is kept, so that extra words can be reported.
struct Words {
    std::array<std::string_view, MaxTokens> Items{};
    std::size_t Count = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

Words SplitWords(std::string_view line) {
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    Words words;
    std::size_t i = 0;
    while (i < line.size() && words.Count < MaxTokens) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t begin = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > begin) words.Items[words.Count++] = line.substr(begin, i - begin);
    }
    return words;
}

// Concatenation through append: "text" + std::string(...) trips a false
// -Wrestrict warning in GCC 12's string headers at -O3.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

// A whole-string decimal number within [0, max].
std::optional<unsigned> ParseNumber(std::string_view text, unsigned max) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value > max) return std::nullopt;
    return value;
}

// H:MM:SS.CC or HH:MM:SS.CC, as DOS reports the time of day.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > 2) return std::nullopt;
    const std::string_view rest = text.substr(colon + 1);
    if (rest.size() != 8 || rest[2] != ':' || rest[5] != '.') return std::nullopt;
    const auto hours = ParseNumber(text.substr(0, colon), 23);
    const auto minutes = ParseNumber(rest.substr(0, 2), 59);
    const auto seconds = ParseNumber(rest.substr(3, 2), 59);
    const auto hundredths = ParseNumber(rest.substr(6, 2), 99);
    if (!hours || !minutes || !seconds || !hundredths) return std::nullopt;
    return TimeOfDay{static_cast<std::uint8_t>(*hours), static_cast<std::uint8_t>(*minutes),
                     static_cast<std::uint8_t>(*seconds), static_cast<std::uint8_t>(*hundredths)};
}

// 0xN or 0xNN.
std::optional<std::uint8_t> ParseByte(std::string_view text) {
    if (text.size() < 3 || text.size() > 4 || text.substr(0, 2) != "0x") return std::nullopt;
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + 2, end, value, 16);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Parses one event line into `event`; returns what is wrong with it, if anything.
std::optional<std::string> ParseEvent(const Words& words, ScriptEvent& event) {
    const auto when = ParseMilliseconds(words.Items[0]);
    if (!when) return Quoted(words.Items[0]) + " is not a time in milliseconds";
    event.When = *when;
    if (words.Count < 2) return "the time is not followed by down, up, byte, close, horizon or end";
    const std::string_view action = words.Items[1];
    std::size_t used = 2;
    if (action == "down" || action == "up") {
        if (words.Count < 3) return Join({Quoted(action), " needs a key"});
        const auto key = PcKeyByName(words.Items[2]);
        if (!key) return Join({"unknown key ", Quoted(words.Items[2])});
        event.Type = action == "down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
        event.Key = *key;
        used = 3;
    } else if (action == "byte") {
        if (words.Count < 3) return "'byte' needs a value 0x00 to 0xFF";
        const auto byte = ParseByte(words.Items[2]);
        if (!byte) return Quoted(words.Items[2]) + " is not a byte 0x00 to 0xFF";
        event.Type = ScriptEvent::Kind::Byte;
        event.Byte = *byte;
        used = 3;
    } else if (action == "close") {
        event.Type = ScriptEvent::Kind::Close;
    } else {
        return Join({"unknown event ", Quoted(action), " (down, up, byte, close, horizon or end)"});
    }
    if (words.Count > used) return Join({"unexpected ", Quoted(words.Items[used]), " at the end of the line"});
    return std::nullopt;
}

}  // namespace

std::optional<MachineTime> ParseMilliseconds(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && (fraction.empty() || fraction.size() > 6)))
        return std::nullopt;
    for (const std::string_view part : {whole, fraction})
        for (const char c : part)
            if (c < '0' || c > '9') return std::nullopt;
    // Digits only from here; a whole part longer than LatestTime's is too late.
    if (whole.size() > 10) return std::nullopt;
    MachineTime nanoseconds = 0;
    for (const char c : whole) nanoseconds = nanoseconds * 10 + (c - '0');
    nanoseconds = Milliseconds(nanoseconds);
    MachineTime scale = 100'000;
    for (const char c : fraction) {
        nanoseconds += (c - '0') * scale;
        scale /= 10;
    }
    if (nanoseconds > LatestTime) return std::nullopt;
    return nanoseconds;
}

std::string StartLine(TimeOfDay start) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "start %02u:%02u:%02u.%02u\n", unsigned{start.Hours},
                  unsigned{start.Minutes}, unsigned{start.Seconds}, unsigned{start.Hundredths});
    return text.data();
}

namespace {

// Whole milliseconds, then the rest to the nanosecond without trailing zeros.
std::string TimeText(MachineTime when) {
    std::array<char, 24> time{};
    int length = std::snprintf(time.data(), time.size(), "%" PRId64 ".%06" PRId64, when / 1'000'000, when % 1'000'000);
    while (time[static_cast<std::size_t>(length - 1)] == '0') --length;
    if (time[static_cast<std::size_t>(length - 1)] == '.') --length;
    return std::string(time.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::string EndLine(MachineTime when) { return TimeText(when) + " end\n"; }

std::string EventLine(const ScriptEvent& event) {
    std::string line = TimeText(event.When);
    switch (event.Type) {
        case ScriptEvent::Kind::KeyDown: line += " down " + PcKeyName(event.Key); break;
        case ScriptEvent::Kind::KeyUp: line += " up " + PcKeyName(event.Key); break;
        case ScriptEvent::Kind::Byte: {
            std::array<char, 16> byte{};
            std::snprintf(byte.data(), byte.size(), " byte 0x%02X", unsigned{event.Byte});
            line += byte.data();
            break;
        }
        case ScriptEvent::Kind::Close: line += " close"; break;
    }
    return line + '\n';
}

std::string HorizonLine(MachineTime when) { return TimeText(when) + " horizon\n"; }

std::optional<ScriptError> KeyScriptReader::ReadLine(std::string_view line) {
    ++LineNumber;
    if (line.size() > MaxLineBytes)
        return ScriptError{LineNumber, "the line is longer than " + std::to_string(MaxLineBytes) + " bytes"};
    const Words words = SplitWords(line);
    if (words.Count == 0) return std::nullopt;
    const bool first = FirstEventLine;
    FirstEventLine = false;

    if (words.Items[0] == "start") {
        if (!first) return ScriptError{LineNumber, "'start' must be the first event line"};
        if (words.Count < 2) return ScriptError{LineNumber, "'start' needs a time of day HH:MM:SS.CC"};
        const auto start = ParseTimeOfDay(words.Items[1]);
        if (!start) return ScriptError{LineNumber, Quoted(words.Items[1]) + " is not a time of day HH:MM:SS.CC"};
        if (words.Count > 2)
            return ScriptError{LineNumber, Join({"unexpected ", Quoted(words.Items[2]), " at the end of the line"})};
        Read.Start = start;
        return std::nullopt;
    }

    if (Read.End) return ScriptError{LineNumber, "nothing may follow the 'end' line"};
    const bool end = words.Count >= 2 && words.Items[1] == "end";
    const bool horizon = words.Count >= 2 && words.Items[1] == "horizon";
    ScriptEvent event;
    if (end || horizon) {
        const auto when = ParseMilliseconds(words.Items[0]);
        if (!when) return ScriptError{LineNumber, Quoted(words.Items[0]) + " is not a time in milliseconds"};
        if (words.Count > 2)
            return ScriptError{LineNumber, Join({"unexpected ", Quoted(words.Items[2]), " at the end of the line"})};
        event.When = *when;
    } else if (auto problem = ParseEvent(words, event)) {
        return ScriptError{LineNumber, std::move(*problem)};
    }
    if (LastEvent && event.When < *LastEvent)
        return ScriptError{LineNumber, Join({"time ", words.Items[0], " is earlier than the event before it"})};
    if (Read.Horizon && event.When < *Read.Horizon)
        return ScriptError{LineNumber, Join({"time ", words.Items[0], " is earlier than the horizon before it"})};
    if (end) {
        Read.End = event.When;
    } else if (horizon) {
        Read.Horizon = event.When;
    } else {
        Read.Events.push_back(event);
        LastEvent = event.When;
    }
    return std::nullopt;
}

std::optional<ScriptError> KeyScriptReader::Feed(std::string_view text) {
    while (!Error && !text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            // A line longer than any script may hold is refused before it is
            // whole, so that a stream without newlines is not held.
            if (Partial.size() + text.size() > MaxLineBytes)
                Error = ReadLine(Partial.append(text));
            else
                Partial.append(text);
            break;
        }
        if (Partial.empty()) {
            Error = ReadLine(text.substr(0, newline));
        } else {
            Partial.append(text.substr(0, newline));
            Error = ReadLine(Partial);
            Partial.clear();
        }
        text.remove_prefix(newline + 1);
    }
    return Error;
}

std::optional<ScriptError> KeyScriptReader::Finish() {
    if (!Error && !Partial.empty()) {
        Error = ReadLine(Partial);
        Partial.clear();
    }
    return Error;
}

std::vector<ScriptEvent> KeyScriptReader::TakeEvents() { return std::exchange(Read.Events, {}); }

std::optional<MachineTime> KeyScriptReader::Known() const {
    if (Read.Horizon && LastEvent) return std::max(*Read.Horizon, *LastEvent);
    return Read.Horizon ? Read.Horizon : LastEvent;
}

std::variant<KeyScript, ScriptError> ParseKeyScript(std::string_view text) {
    KeyScriptReader reader;
    reader.Feed(text);
    if (auto error = reader.Finish()) return std::move(*error);
    // The events are moved out, not copied: a script may hold millions.
    std::vector<ScriptEvent> events = reader.TakeEvents();
    KeyScript script = reader.Script();
    script.Events = std::move(events);
    return script;
}

}  // namespace qv
