// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/key_script/key_names.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace qv {
namespace {

// Make codes of A to Z and of 1 to 9, 0.
constexpr std::array<std::uint8_t, 26> LetterCodes{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

constexpr std::array<std::pair<std::string_view, PcKey>, 7> NamedKeys{{
    {"esc", Keys::Esc},
    {"space", Keys::Space},
    {"enter", Keys::Enter},
    {"up", Keys::Up},
    {"down", Keys::Down},
    {"left", Keys::Left},
    {"right", Keys::Right},
}};

constexpr PcKey Pause{0x45, false, true};

// A whole-string hexadecimal number.
std::optional<unsigned> ParseHex(std::string_view digits) {
    unsigned value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, 16);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::string PcKeyName(PcKey key) {
    if (key.Pause) return "pause";
    for (const auto& [keyName, named] : NamedKeys)
        if (key == named) return std::string(keyName);
    if (!key.Extended) {
        for (std::size_t i = 0; i < LetterCodes.size(); ++i)
            if (LetterCodes[i] == key.Code) return std::string(1, static_cast<char>('a' + i));
        if (key.Code == 0x0B) return "0";
        if (key.Code >= 0x02 && key.Code <= 0x0A) return std::string(1, static_cast<char>('1' + (key.Code - 0x02)));
    }
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), key.Extended ? "0xE0%02X" : "0x%02X", unsigned{key.Code});
    return text.data();
}

std::optional<PcKey> PcKeyByName(std::string_view name) {
    if (name == "pause") return Pause;
    for (const auto& [keyName, key] : NamedKeys)
        if (name == keyName) return key;
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return PcKey{LetterCodes[static_cast<std::size_t>(c - 'a')]};
        if (c >= 'A' && c <= 'Z') return PcKey{LetterCodes[static_cast<std::size_t>(c - 'A')]};
        if (c == '0') return PcKey{0x0B};
        if (c >= '1' && c <= '9') return PcKey{static_cast<std::uint8_t>(0x02 + (c - '1'))};
    }
    // A make code is 01h to 7Fh; E0h before it makes it a grey key's.
    const bool extended = name.size() == 6 && (name.substr(0, 4) == "0xE0" || name.substr(0, 4) == "0xe0");
    if ((name.size() == 4 && name.substr(0, 2) == "0x") || extended) {
        const auto value = ParseHex(name.substr(extended ? 4 : 2));
        if (value && *value >= 1 && *value <= 0x7F) return PcKey{static_cast<std::uint8_t>(*value), extended};
    }
    return std::nullopt;
}

}  // namespace qv
