// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard model's serial line and repeats, and the machine's own
// keystroke handling with its pause.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "hosts/key_script/key_names.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/bios_keyboard_layout.h"
#include "platform/machine.h"

namespace qv {
namespace {

struct ByteLog {
    Machine* Pc = nullptr;
    InterruptHandler Bios;
    std::vector<std::pair<MachineTime, std::uint8_t>> Bytes;
};

void LoggingKeyboard(void* context) {
    auto& log = *static_cast<ByteLog*>(context);
    log.Bytes.emplace_back(log.Pc->Now(), log.Pc->In(0x60));
    log.Pc->CallAsInterrupt(log.Bios);
}

struct KeyboardRig {
    ScriptedHost Host;
    Machine Pc{Host};
    ByteLog Log{&Pc, Pc.BiosKeyboardHandler(), {}};
    KeyboardRig() { Pc.SetVector(KeyboardVector, {&LoggingKeyboard, &Log}); }
    void RunUntil(MachineTime t) {
        while (Pc.Now() < t) Pc.WaitForInterrupt();
    }
    std::vector<MachineTime> TimesOf(std::uint8_t byte) const {
        std::vector<MachineTime> times;
        for (const auto& [when, b] : Log.Bytes)
            if (b == byte) times.push_back(when);
        return times;
    }
};

TEST(TypematicTest, HeldKeyRepeatsAfterHalfASecondAtTenPointNinePerSecond) {
    KeyboardRig rig;
    rig.Host.KeyDownAt(Milliseconds(100), Keys::H);
    rig.Host.KeyUpAt(Milliseconds(2100), Keys::H);
    rig.RunUntil(Milliseconds(3000));
    const auto makes = rig.TimesOf(0x23);
    ASSERT_GE(makes.size(), 3u);
    EXPECT_EQ(makes[0], Milliseconds(100));
    EXPECT_EQ(makes[1], Milliseconds(600));
    // 1.5 s of repeats at 10.9 a second after the first one.
    EXPECT_EQ(makes.size(), 2u + static_cast<std::size_t>(1.5 * 10.9));
    EXPECT_NEAR(static_cast<double>(makes[2] - makes[1]), 1e9 / 10.9, 1.0);
    EXPECT_EQ(rig.TimesOf(0xA3), std::vector<MachineTime>{Milliseconds(2100)});
}

TEST(TypematicTest, OnlyTheLatestKeyRepeatsAndReleasingAnotherKeyKeepsIt) {
    KeyboardRig rig;
    rig.Host.KeyDownAt(0, Keys::A);
    rig.Host.KeyDownAt(Milliseconds(300), Keys::Up);  // grey key: repeats with its prefix
    rig.Host.KeyUpAt(Milliseconds(1000), Keys::A);    // not the repeating key
    rig.Host.KeyUpAt(Milliseconds(1500), Keys::Up);
    rig.RunUntil(Milliseconds(2500));
    EXPECT_EQ(rig.TimesOf(0x1E).size(), 1u);  // A never repeats once Up is pressed
    const auto ups = rig.TimesOf(0x48);
    ASSERT_GE(ups.size(), 2u);
    EXPECT_EQ(ups[1], Milliseconds(801));  // the prefix at 800 ms, one byte's time ahead
    EXPECT_LT(ups.back(), Milliseconds(1500));
    EXPECT_EQ(rig.TimesOf(0xE0).size(), ups.size() + 1);  // every make and the break
}

struct LineCase {
    const char* Name;
    std::vector<ScriptEvent> Events;
    std::vector<std::pair<MachineTime, std::uint8_t>> Delivered;
};

ScriptEvent Down(MachineTime when, PcKey key) { return {when, ScriptEvent::Kind::KeyDown, key, 0}; }
ScriptEvent Up(MachineTime when, PcKey key) { return {when, ScriptEvent::Kind::KeyUp, key, 0}; }

TEST(KeyboardLineTest, BytesArriveInOrderAtLeastAMillisecondApartWhateverTheirStamps) {
    constexpr MachineTime T = Milliseconds(10);
    constexpr MachineTime B = Milliseconds(1);  // one byte on the line
    const LineCase cases[] = {
        {"press and release at one instant", {Down(T, Keys::A), Up(T, Keys::A)}, {{T, 0x1E}, {T + B, 0x9E}}},
        {"grey arrow tapped at one instant",
         {Down(T, Keys::Up), Up(T, Keys::Up)},
         {{T, 0xE0}, {T + B, 0x48}, {T + 2 * B, 0xE0}, {T + 3 * B, 0xC8}}},
        // The pause that starts with 45h holds the program; the rest of the
        // sequence and the A that ends the pause keep their pace meanwhile.
        {"Pause, then A at the same instant",
         {Down(T, Keys::Pause), Up(T, Keys::Pause), Down(T, Keys::A), Up(T, Keys::A)},
         {{T, 0xE1},
          {T + B, 0x1D},
          {T + 2 * B, 0x45},
          {T + 3 * B, 0xE1},
          {T + 4 * B, 0x9D},
          {T + 5 * B, 0xC5},
          {T + 6 * B, 0x1E},
          {T + 7 * B, 0x9E}}},
        {"stamps further apart than a byte",
         {Down(T, Keys::A), Up(T + 5 * B, Keys::A)},
         {{T, 0x1E}, {T + 5 * B, 0x9E}}},
        {"a release stamped inside the previous byte's time",
         {Down(T, Keys::Up), Up(T + B / 2, Keys::Up)},
         {{T, 0xE0}, {T + B, 0x48}, {T + 2 * B, 0xE0}, {T + 3 * B, 0xC8}}},
    };
    for (const LineCase& c : cases) {
        KeyboardRig rig;
        for (const ScriptEvent& e : c.Events) rig.Host.Add(e);
        rig.RunUntil(Milliseconds(100));
        EXPECT_EQ(rig.Log.Bytes, c.Delivered) << c.Name;
    }
}

TEST(KeyboardLineTest, TheSpacingCountsFromTheHandoverOfAByteHeldBack) {
    KeyboardRig rig;
    for (const std::uint8_t b : {0x1E, 0x9E, 0x1F}) rig.Host.ByteAt(0, b);
    rig.Pc.HoldInterrupts();
    rig.Host.AdvanceClock(Milliseconds(10));
    rig.Pc.Out(0x80, 0);
    rig.Pc.ReleaseInterrupts();  // one byte now, not all three at once
    EXPECT_EQ(rig.Log.Bytes.size(), 1u);
    rig.RunUntil(Milliseconds(50));
    const std::vector<std::pair<MachineTime, std::uint8_t>> expected{
        {Milliseconds(10), 0x1E}, {Milliseconds(11), 0x9E}, {Milliseconds(12), 0x1F}};
    EXPECT_EQ(rig.Log.Bytes, expected);
}

template <typename Item>
std::vector<Item> Then(std::vector<Item> items, std::type_identity_t<std::initializer_list<Item>> more) {
    items.insert(items.end(), more);
    return items;
}

std::vector<std::uint8_t> Repeated(std::vector<std::uint8_t> bytes, int times) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
}

// The keyboard holds 16 bytes that wait for the line; a key whose bytes do
// not all fit is lost whole, and one overrun code (00h) stands in for
// everything lost until there is room again.
TEST(KeyboardBufferTest, AKeyThatDoesNotFitIsLostAndOneOverrunCodeTakesItsPlace) {
    constexpr MachineTime T = Milliseconds(10);
    constexpr std::uint8_t Overrun = KeyboardBuffer::OverrunCode;
    struct BufferCase {
        const char* Name;
        std::vector<ScriptEvent> Events;
        std::vector<std::uint8_t> Delivered;
    };
    std::vector<ScriptEvent> fourGreyTaps;  // exactly 16 bytes
    for (int i = 0; i < 4; ++i) fourGreyTaps.insert(fourGreyTaps.end(), {Down(T, Keys::Up), Up(T, Keys::Up)});
    std::vector<ScriptEvent> fifteenBytes;
    for (int i = 0; i < 15; ++i) fifteenBytes.push_back({T, ScriptEvent::Kind::Byte, {}, 0x2D});
    const BufferCase cases[] = {
        {"sixteen bytes at one instant all go", fourGreyTaps, Repeated({0xE0, 0x48, 0xE0, 0xC8}, 4)},
        {"the seventeenth byte is lost", Then(fourGreyTaps, {Down(T, Keys::A)}),
         Then(Repeated({0xE0, 0x48, 0xE0, 0xC8}, 4), {Overrun})},
        {"a grey key's two bytes do not fit in one place", Then(fifteenBytes, {Down(T, Keys::Up), Down(T, Keys::A)}),
         Then(Repeated({0x2D}, 15), {Overrun})},
        {"one overrun code for many keys lost",
         Then(fourGreyTaps, {Down(T, Keys::A), Up(T, Keys::A), Down(T, Keys::Esc)}),
         Then(Repeated({0xE0, 0x48, 0xE0, 0xC8}, 4), {Overrun})},
        // Two bytes have gone by 12 ms: the press at 12 ms fits again.
        {"room again once bytes have gone", Then(fourGreyTaps, {Down(T, Keys::A), Down(T + Milliseconds(2), Keys::S)}),
         Then(Repeated({0xE0, 0x48, 0xE0, 0xC8}, 4), {Overrun, 0x1F})},
    };
    for (const BufferCase& c : cases) {
        KeyboardRig rig;
        for (const ScriptEvent& e : c.Events) rig.Host.Add(e);
        rig.RunUntil(Milliseconds(100));
        std::vector<std::uint8_t> delivered;
        for (const auto& [when, b] : rig.Log.Bytes) delivered.push_back(b);
        EXPECT_EQ(delivered, c.Delivered) << c.Name;
    }
}

// Six bytes a millisecond for a minute, three times what the line carries:
// the line goes on at its pace, and a key pressed after the flood comes at
// once, not minutes of backlog later.
TEST(KeyboardBufferTest, AFloodCostsKeysButNeverTheLinesFuture) {
    KeyboardRig rig;
    const PcKey x{0x2D};
    constexpr MachineTime FloodEnd = Seconds(60);
    for (MachineTime t = 0; t < FloodEnd; t += Milliseconds(1))
        for (int i = 0; i < 3; ++i) {
            rig.Host.KeyDownAt(t, x);
            rig.Host.KeyUpAt(t, x);
        }
    rig.Host.KeyDownAt(FloodEnd + Milliseconds(100), Keys::Esc);
    rig.RunUntil(FloodEnd + Milliseconds(200));
    EXPECT_EQ(rig.TimesOf(0x01), std::vector<MachineTime>{FloodEnd + Milliseconds(100)});
    // Every millisecond of the flood carried one byte: X's, or the code
    // for those lost.
    const auto during = static_cast<std::size_t>(
        std::count_if(rig.Log.Bytes.begin(), rig.Log.Bytes.end(), [](const auto& e) { return e.first < FloodEnd; }));
    EXPECT_EQ(during, static_cast<std::size_t>(FloodEnd / Milliseconds(1)));
    EXPECT_FALSE(rig.TimesOf(KeyboardBuffer::OverrunCode).empty());
    EXPECT_LE(rig.Log.Bytes.size() - during, KeyboardBuffer::Capacity + 2);  // the backlog, then Esc
}

// Between two waits the clock stands still and the machine skips its look
// at the host; a byte the host adds meanwhile, due at once, still comes in at
// the very next call.
TEST(KeyboardLineTest, AByteAddedBetweenTwoCallsComesInAtTheNextCall) {
    KeyboardRig rig;
    rig.RunUntil(Milliseconds(5));
    rig.Pc.Out(0x80, 0);
    rig.Pc.Out(0x80, 0);
    EXPECT_TRUE(rig.Log.Bytes.empty());
    rig.Host.ByteAt(rig.Pc.Now(), 0x1E);
    rig.Pc.Out(0x80, 0);
    const std::vector<std::pair<MachineTime, std::uint8_t>> expected{{rig.Pc.Now(), 0x1E}};
    EXPECT_EQ(rig.Log.Bytes, expected);
}

TEST(KeyboardLineTest, AHaltReturnsAfterEachByte) {
    KeyboardRig rig;
    rig.Host.TapAt(Milliseconds(10), Keys::Up, 0);
    std::vector<std::size_t> seen;
    while (rig.Log.Bytes.size() < 4) {
        rig.Pc.WaitForInterrupt();
        seen.push_back(rig.Log.Bytes.size());
    }
    // The machine's own timer ticks 18.2 times a second: none falls in here.
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 4}));
}

struct PauseCase {
    const char* Name;
    std::vector<ScriptEvent> Events;  // besides the Pause at 10 ms
    MachineTime Resumed;              // when the main program runs again
    std::vector<std::uint8_t> Reads;  // key reads after the pause
};

// The main program halts again and again; the Pause holds it inside the
// keyboard interrupt while the machine's timer keeps ticking.
TEST(PauseTest, HoldsTheProgramUntilAKeyThatIsNotPauseShiftOrALock) {
    const PcKey shift{0x2A};
    const PcKey capsLock{0x3A};
    const PcKey keypad8{0x48};
    const PauseCase cases[] = {
        // The firmware keeps the key that ends the pause; Num Lock stays off,
        // so keypad 8 gives the arrow's two characters.
        {"A ends it, then keypad 8",
         {Down(Milliseconds(500), Keys::A), Up(Milliseconds(550), Keys::A), Down(Milliseconds(600), keypad8)},
         Milliseconds(500),
         {0, 0x48}},
        {"Pause again, Shift and Caps Lock go on, Enter ends it",
         {Down(Milliseconds(100), Keys::Pause), Down(Milliseconds(200), shift), Up(Milliseconds(250), shift),
          Down(Milliseconds(300), capsLock), Up(Milliseconds(350), capsLock), Down(Milliseconds(700), Keys::Enter),
          Down(Milliseconds(800), Keys::A)},
         Milliseconds(700),
         {'A'}},  // Caps Lock did its work meanwhile
        // A pressed before the pause: its release goes on; the grey arrow's
        // make code, after its prefix, ends it.
        {"a release goes on, a grey arrow ends it",
         {Down(Milliseconds(5), Keys::A), Up(Milliseconds(100), Keys::A), Down(Milliseconds(300), Keys::Up),
          Up(Milliseconds(350), Keys::Up), Down(Milliseconds(400), PcKey{0x02})},
         Milliseconds(301),
         {'a', '1'}},
    };
    for (const PauseCase& c : cases) {
        KeyboardRig rig;
        rig.Host.KeyDownAt(Milliseconds(10), Keys::Pause);
        rig.Host.KeyUpAt(Milliseconds(20), Keys::Pause);
        for (const ScriptEvent& e : c.Events) rig.Host.Add(e);
        MachineTime halted = 0;
        std::uint64_t ticks = 0;
        while (rig.Pc.Now() < Milliseconds(50)) {
            halted = rig.Pc.Now();
            ticks = rig.Pc.InterruptsServed(TimerVector);
            rig.Pc.WaitForInterrupt();
        }
        // The halt that took the sequence's 45h at 12 ms returned only when
        // the pause ended; the 18.2 Hz tick went on meanwhile.
        EXPECT_LT(halted, Milliseconds(20)) << c.Name;
        EXPECT_EQ(rig.Pc.Now(), c.Resumed) << c.Name;
        EXPECT_GE(rig.Pc.InterruptsServed(TimerVector) - ticks,
                  static_cast<std::uint64_t>((c.Resumed - halted) / Milliseconds(55)))
            << c.Name;
        for (const std::uint8_t expected : c.Reads) EXPECT_EQ(rig.Pc.ReadKey(), expected) << c.Name;
        EXPECT_EQ(rig.Pc.PeekByte(0x40, 0x17) & ShiftFlag::NumLock, 0) << c.Name;
    }
}

TEST(BiosKeyboardTest, KeystrokesFollowShiftAndTheBlockingReadSplitsExtendedKeys) {
    KeyboardRig rig;
    rig.Host.TapAt(Milliseconds(10), Keys::A);
    rig.Host.KeyDownAt(Milliseconds(100), PcKey{0x2A});  // left Shift
    rig.Host.TapAt(Milliseconds(110), Keys::A);
    rig.Host.KeyUpAt(Milliseconds(200), PcKey{0x2A});
    rig.Host.TapAt(Milliseconds(300), Keys::Up);
    rig.Host.TapAt(Milliseconds(400), PcKey{0x02});  // 1
    EXPECT_EQ(rig.Pc.ReadKey(), 'a');
    EXPECT_EQ(rig.Pc.ReadKey(), 'A');
    EXPECT_EQ(rig.Pc.ReadKey(), 0);
    const MachineTime before = rig.Pc.Now();
    EXPECT_EQ(rig.Pc.ReadKey(), 0x48);  // the second character comes without waiting
    EXPECT_EQ(rig.Pc.Now(), before);
    EXPECT_EQ(rig.Pc.ReadKey(), '1');
}

TEST(KeyNamesTest, ScriptNamesMapToSetOneKeys) {
    struct Case {
        const char* Name;
        std::optional<PcKey> Key;
    };
    const Case cases[] = {
        {"esc", PcKey{0x01}},        {"space", PcKey{0x39}}, {"enter", PcKey{0x1C}}, {"up", PcKey{0x48, true}},
        {"left", PcKey{0x4B, true}}, {"a", PcKey{0x1E}},     {"J", PcKey{0x24}},     {"0", PcKey{0x0B}},
        {"1", PcKey{0x02}},          {"0x2a", PcKey{0x2A}},  {"0x80", std::nullopt}, {"0x00", std::nullopt},
        {"tab", std::nullopt},       {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PcKeyByName(c.Name), c.Key) << c.Name;
}

}  // namespace
}  // namespace qv
