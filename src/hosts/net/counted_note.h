// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A line that a caller can make come thousands of times a second (a guess
// at the match's code): said at once, then at most once a spacing, the
// latest one with how many came since the last said.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace qv::net {

class CountedNote {
public:
    using Clock = std::chrono::steady_clock;
    explicit CountedNote(Clock::duration spacing) : Spacing(spacing) {}

    // One more at `now`: the line to say now, if one is due.
    std::optional<std::string> Add(std::string line, Clock::time_point now) {
        ++Count;
        Latest = std::move(line);
        return Due(now);
    }
    // The line owed, once a spacing has passed since the last.
    std::optional<std::string> Due(Clock::time_point now) {
        if (Count == 0 || (SaidOnce && now - SaidAt < Spacing)) return std::nullopt;
        std::string line = Count == 1 ? Latest : Latest + " (" + std::to_string(Count) + " since the last line)";
        Count = 0;
        SaidAt = now;
        SaidOnce = true;
        return line;
    }

private:
    Clock::duration Spacing;
    std::size_t Count = 0;
    std::string Latest;
    Clock::time_point SaidAt{};
    bool SaidOnce = false;
};

}  // namespace qv::net
