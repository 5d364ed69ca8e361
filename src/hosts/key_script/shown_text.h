// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Untrusted text as the tool's messages show it: a script's words and the
// command line's arguments may hold escape sequences, NUL bytes or megabytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// `text` with control bytes, DEL and bytes that are not UTF-8 written as
// \xNN (backslash as \\), cut after `limit` bytes of the original with "..."
// after it.
std::string ShownText(std::string_view text, std::size_t limit);

// A bad token for a message: ShownText of at most 40 bytes, in single quotes.
std::string Quoted(std::string_view token);

// A file name for a message: ShownText of at most 200 bytes.
std::string ShownPath(std::string_view path);

// The same in single quotes, for a name inside a sentence.
std::string QuotedPath(std::string_view path);

}  // namespace qv
