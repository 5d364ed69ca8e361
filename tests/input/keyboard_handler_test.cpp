// SPDX-License-Identifier: GPL-2.0-or-later
// The key table follows every byte, and at most the latest keystroke waits.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "hosts/key_script/key_names.h"
#include "input/keyboard_handler.h"
#include "records/key_table.h"
#include "support/game_rig.h"

namespace qv {
namespace {

struct Case {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::set<std::uint8_t> Preset;  // flags that are 1 before the bytes
    std::set<std::uint8_t> Down;    // flags that end up 1
    int Waiting;                    // keystrokes in the type-ahead buffer
};

TEST(KeyboardHandlerTest, ByteSequencesGiveTheFlagsAndAtMostOneKeystroke) {
    const Case cases[] = {
        {"make then break", {0x48, 0xC8}, {}, {}, 0},
        {"grey arrow", {0xE0, 0x48}, {0x60}, {0x48}, 1},  // the prefix clears flag 60h
        {"grey arrow released", {0xE0, 0x48, 0xE0, 0xC8}, {}, {}, 0},
        {"two keys held", {0x48, 0x1E}, {}, {0x48, 0x1E}, 1},
        {"repeat of H", {0x23, 0x23, 0x23}, {}, {0x23}, 1},
        {"left shift", {0x2A}, {}, {0x2A}, 0},
        {"overrun", {0x00}, {}, {0x00}, 0},
        {"byte FFh", {0xFF}, {0x7F}, {}, 0},
        {"acknowledge byte", {0xFA}, {0x7A}, {}, 0},
        // The press of A ends the pause and makes no keystroke.
        {"Pause, then A", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E, 0x9E}, {0x61}, {}, 0},
    };
    for (const Case& c : cases) {
        test::GameRig rig;
        Game& g = rig.G;
        g.PreviousKeyboardHandler = rig.Pc.GetVector(KeyboardVector);
        rig.Pc.SetVector(KeyboardVector, {&KeyboardHandler, &g});
        for (const std::uint8_t flag : c.Preset) g.Keys[flag] = 1;
        for (const std::uint8_t b : c.Bytes) rig.Host.ByteAt(0, b);
        int most = 0;
        // The halt returns after each interrupt: every byte's effect is seen.
        while (rig.Pc.InterruptsServed(KeyboardVector) < c.Bytes.size()) {
            rig.Pc.WaitForInterrupt();
            most = std::max(most, rig.Pc.TypeAheadCount());
        }
        std::set<std::uint8_t> down;
        for (std::size_t i = 0; i < g.Keys.size(); ++i)
            if (g.Keys[i] != 0) down.insert(static_cast<std::uint8_t>(i));
        EXPECT_EQ(down, c.Down) << c.Name;
        EXPECT_EQ(rig.Pc.TypeAheadCount(), c.Waiting) << c.Name;
        EXPECT_LE(most, 1) << c.Name;
    }
}

TEST(KeyboardHandlerTest, RepeatReplacesTheWaitingKeystroke) {
    test::GameRig rig;
    Game& g = rig.G;
    g.PreviousKeyboardHandler = rig.Pc.GetVector(KeyboardVector);
    rig.Pc.SetVector(KeyboardVector, {&KeyboardHandler, &g});
    for (const std::uint8_t b : {0x23, 0x23, 0x1E}) rig.Host.ByteAt(0, b);
    while (rig.Pc.InterruptsServed(KeyboardVector) < 3) rig.Pc.WaitForInterrupt();
    EXPECT_EQ(rig.Pc.ReadKey(), 'a');
    EXPECT_EQ(rig.Pc.TypeAheadCount(), 0);
}

TEST(KeyboardHandlerTest, AKeyHeldSinceBeforeTheHandlerWasInstalledReadsAsUpUntilItRepeats) {
    test::GameRig rig;
    Game& g = rig.G;
    rig.Host.KeyDownAt(Milliseconds(10), Keys::H);  // goes to the machine's own handler
    while (rig.Pc.Now() < Milliseconds(100)) rig.Pc.WaitForInterrupt();
    g.PreviousKeyboardHandler = rig.Pc.GetVector(KeyboardVector);
    rig.Pc.SetVector(KeyboardVector, {&KeyboardHandler, &g});
    // Up at every tick until the key's first repeat.
    while (rig.Pc.InterruptsServed(KeyboardVector) < 2) {
        ASSERT_EQ(g.Keys[ScanCode::H], 0) << rig.Pc.Now();
        rig.Pc.WaitForInterrupt();
    }
    EXPECT_EQ(rig.Pc.Now(), Milliseconds(510));  // the first repeat, half a second on
    EXPECT_EQ(g.Keys[ScanCode::H], 1);
}

}  // namespace
}  // namespace qv
