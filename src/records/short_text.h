// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A text of up to 255 characters with its length, numbered from 1. Writing a
// new text sets the length and the positions it covers; positions beyond it
// keep what an earlier, longer text left there.

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

struct ShortText {
    std::uint8_t Length = 0;
    std::array<char, 255> Chars{};

    char At(std::uint8_t position) const { return Chars[static_cast<std::size_t>(position - 1)]; }
    void Assign(std::string_view text) {
        Length = static_cast<std::uint8_t>(text.size() < 255 ? text.size() : 255);
        for (std::size_t i = 0; i < Length; ++i) Chars[i] = text[i];
    }
    friend bool operator==(const ShortText&, const ShortText&) = default;
};

}  // namespace qv
