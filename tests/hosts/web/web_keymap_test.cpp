// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/keymap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "hosts/key_script/key_names.h"
#include "hosts/window/keymap.h"

namespace qv {
namespace {

TEST(WebKeymap, GameKeysByPosition) {
    EXPECT_EQ(PcKeyForCode("ArrowUp"), Keys::Up);
    EXPECT_EQ(PcKeyForCode("ArrowDown"), Keys::Down);
    EXPECT_EQ(PcKeyForCode("ArrowLeft"), Keys::Left);
    EXPECT_EQ(PcKeyForCode("ArrowRight"), Keys::Right);
    EXPECT_EQ(PcKeyForCode("KeyH"), Keys::H);
    EXPECT_EQ(PcKeyForCode("KeyJ"), Keys::J);
    EXPECT_EQ(PcKeyForCode("KeyA"), Keys::A);
    EXPECT_EQ(PcKeyForCode("KeyS"), Keys::S);
    EXPECT_EQ(PcKeyForCode("Space"), Keys::Space);
    EXPECT_EQ(PcKeyForCode("Escape"), Keys::Esc);
}

TEST(WebKeymap, GreyTwinsDifferByPrefix) {
    // The keypad's keys and the grey block share make codes; only E0h tells
    // them apart, as the game's own arrow handling relies on.
    EXPECT_EQ(PcKeyForCode("Numpad8"), (PcKey{0x48, false, false}));
    EXPECT_EQ(PcKeyForCode("Enter"), (PcKey{0x1C, false, false}));
    EXPECT_EQ(PcKeyForCode("NumpadEnter"), (PcKey{0x1C, true, false}));
    EXPECT_EQ(PcKeyForCode("ControlRight"), (PcKey{0x1D, true, false}));
    EXPECT_EQ(PcKeyForCode("Pause"), (PcKey{0x45, false, true}));
}

TEST(WebKeymap, UnknownKeysSendNothing) {
    EXPECT_EQ(PcKeyForCode(""), std::nullopt);
    EXPECT_EQ(PcKeyForCode("arrowup"), std::nullopt);
    EXPECT_EQ(PcKeyForCode("KeyH "), std::nullopt);
    EXPECT_EQ(PcKeyForCode("AudioVolumeUp"), std::nullopt);
    EXPECT_EQ(PcKeyForCode("Unidentified"), std::nullopt);
}

// Every key both hosts know: the browser's name and SDL's scancode.
// clang-format off
constexpr std::pair<std::string_view, SDL_Scancode> SameKeys[] = {
    {"Escape", SDL_SCANCODE_ESCAPE}, {"Digit1", SDL_SCANCODE_1}, {"Digit9", SDL_SCANCODE_9},
    {"Digit0", SDL_SCANCODE_0}, {"Minus", SDL_SCANCODE_MINUS}, {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE}, {"Tab", SDL_SCANCODE_TAB}, {"KeyQ", SDL_SCANCODE_Q},
    {"KeyP", SDL_SCANCODE_P}, {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET}, {"Enter", SDL_SCANCODE_RETURN},
    {"ControlLeft", SDL_SCANCODE_LCTRL}, {"KeyA", SDL_SCANCODE_A}, {"KeyL", SDL_SCANCODE_L},
    {"Semicolon", SDL_SCANCODE_SEMICOLON}, {"Quote", SDL_SCANCODE_APOSTROPHE}, {"Backquote", SDL_SCANCODE_GRAVE},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT}, {"Backslash", SDL_SCANCODE_BACKSLASH}, {"KeyZ", SDL_SCANCODE_Z},
    {"KeyM", SDL_SCANCODE_M}, {"Comma", SDL_SCANCODE_COMMA}, {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH}, {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY}, {"AltLeft", SDL_SCANCODE_LALT}, {"Space", SDL_SCANCODE_SPACE},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK}, {"F1", SDL_SCANCODE_F1}, {"F10", SDL_SCANCODE_F10},
    {"F11", SDL_SCANCODE_F11}, {"F12", SDL_SCANCODE_F12}, {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK}, {"Numpad7", SDL_SCANCODE_KP_7}, {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad0", SDL_SCANCODE_KP_0}, {"NumpadSubtract", SDL_SCANCODE_KP_MINUS}, {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD}, {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER}, {"ControlRight", SDL_SCANCODE_RCTRL},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE}, {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"AltRight", SDL_SCANCODE_RALT}, {"Home", SDL_SCANCODE_HOME}, {"ArrowUp", SDL_SCANCODE_UP},
    {"PageUp", SDL_SCANCODE_PAGEUP}, {"ArrowLeft", SDL_SCANCODE_LEFT}, {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"End", SDL_SCANCODE_END}, {"ArrowDown", SDL_SCANCODE_DOWN}, {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Insert", SDL_SCANCODE_INSERT}, {"Delete", SDL_SCANCODE_DELETE}, {"MetaLeft", SDL_SCANCODE_LGUI},
    {"MetaRight", SDL_SCANCODE_RGUI}, {"ContextMenu", SDL_SCANCODE_APPLICATION}, {"Pause", SDL_SCANCODE_PAUSE},
};
// clang-format on

TEST(WebKeymap, SendsWhatTheWindowHostSends) {
    for (const auto& [code, scancode] : SameKeys) {
        SCOPED_TRACE(code);
        const auto web = PcKeyForCode(code);
        ASSERT_TRUE(web.has_value());
        EXPECT_EQ(web, PcKeyForScancode(scancode));
    }
}

TEST(WebKeymap, EveryLetterAndDigitIsItsOwnKey) {
    std::set<std::pair<std::uint8_t, bool>> seen;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const std::string code = std::string("Key") + c;
        SCOPED_TRACE(code);
        const auto key = PcKeyForCode(code);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key, PcKeyForScancode(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'A'))));
        EXPECT_TRUE(seen.insert({key->Code, key->Extended}).second);
    }
    for (char c = '0'; c <= '9'; ++c) {
        const std::string code = std::string("Digit") + c;
        SCOPED_TRACE(code);
        const auto key = PcKeyForCode(code);
        ASSERT_TRUE(key.has_value());
        EXPECT_TRUE(seen.insert({key->Code, key->Extended}).second);
    }
}

}  // namespace
}  // namespace qv
