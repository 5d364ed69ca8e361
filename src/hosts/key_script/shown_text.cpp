// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/key_script/shown_text.h"

#include <array>

namespace qv {
namespace {

constexpr std::size_t TokenLimit = 40;
constexpr std::size_t PathLimit = 200;

// The length of the UTF-8 sequence of a printable character starting at
// `at`, or 0: a malformed sequence, an overlong or surrogate form, or a C1
// control (U+0080 to U+009F, which terminals also obey).
std::size_t PrintableUtf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool invalid = code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || (code >= 0x80 && code <= 0x9F);
    return overlong || invalid ? 0 : length;
}

}  // namespace

std::string ShownText(std::string_view text, std::size_t limit) {
    const bool cut = text.size() > limit;
    if (cut) text = text.substr(0, limit);
    std::string shown;
    shown.reserve(text.size() + 3);
    constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            shown.append("\\\\");
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            shown.push_back(static_cast<char>(c));
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? PrintableUtf8Length(text, i) : 0; length != 0) {
            shown.append(text.substr(i, length));
            i += length;
        } else {
            shown.append({'\\', 'x', hex[c >> 4], hex[c & 0x0F]});
            ++i;
        }
    }
    if (cut) shown.append("...");
    return shown;
}

std::string Quoted(std::string_view token) {
    std::string quoted(1, '\'');
    quoted.append(ShownText(token, TokenLimit)).push_back('\'');
    return quoted;
}

std::string ShownPath(std::string_view path) { return ShownText(path, PathLimit); }

std::string QuotedPath(std::string_view path) { return std::string(1, '\'').append(ShownPath(path)).append(1, '\''); }

}  // namespace qv
