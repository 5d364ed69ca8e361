// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading a key script: a regular file or a pipe (a script may come from
// another program), of a bounded size, so that a directory, a device such as
// /dev/zero or an endless stream is refused instead of read.

#include <cstddef>
#include <string>
#include <variant>

namespace qv {

// Ten million events take about 140 MB; this leaves room for comments.
// A power of two, the steps in which a script read from a pipe is held.
inline constexpr std::size_t MaxScriptBytes = std::size_t{512} << 20;

struct ScriptText {
    std::string Text;
};

// The whole script, or why it cannot be read ("it is a directory"). A
// signal that interrupts the wait for a pipe's writer or data ends the read
// if `stopped` says so (the program's stop signals); otherwise it goes on.
std::variant<ScriptText, std::string> ReadScriptFile(const std::string& path, bool (*stopped)() = nullptr);

}  // namespace qv
