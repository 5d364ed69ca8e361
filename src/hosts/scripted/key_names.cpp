#include "hosts/scripted/key_names.h"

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

}  // namespace

std::optional<PcKey> PcKeyByName(std::string_view name) {
    for (const auto& [keyName, key] : NamedKeys)
        if (name == keyName) return key;
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return PcKey{LetterCodes[static_cast<std::size_t>(c - 'a')]};
        if (c >= 'A' && c <= 'Z') return PcKey{LetterCodes[static_cast<std::size_t>(c - 'A')]};
        if (c == '0') return PcKey{0x0B};
        if (c >= '1' && c <= '9') return PcKey{static_cast<std::uint8_t>(0x02 + (c - '1'))};
    }
    if (name.size() == 4 && name.substr(0, 2) == "0x") {
        unsigned value = 0;
        const auto* end = name.data() + name.size();
        const auto [ptr, ec] = std::from_chars(name.data() + 2, end, value, 16);
        if (ec == std::errc{} && ptr == end && value >= 1 && value <= 0x7F) return PcKey{static_cast<std::uint8_t>(value)};
    }
    return std::nullopt;
}

std::optional<std::string> PcKeyName(PcKey key) {
    for (const auto& [keyName, named] : NamedKeys)
        if (key == named) return std::string(keyName);
    if (key.Extended || key.Pause || key.Code == 0 || key.Code > 0x7F) return std::nullopt;
    for (std::size_t i = 0; i < LetterCodes.size(); ++i)
        if (LetterCodes[i] == key.Code) return std::string(1, static_cast<char>('a' + i));
    if (key.Code == 0x0B) return "0";
    if (key.Code >= 0x02 && key.Code <= 0x0A) return std::string(1, static_cast<char>('1' + (key.Code - 0x02)));
    char text[5];
    std::snprintf(text, sizeof text, "0x%02X", key.Code);
    return std::string(text);
}

}  // namespace qv
