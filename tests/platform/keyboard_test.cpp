// The keyboard model's repeats and the machine's own keystroke handling.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "hosts/scripted/key_names.h"
#include "platform/machine.h"
#include "hosts/scripted/scripted_host.h"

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
    rig.Host.KeyDownAt(Milliseconds(300), Keys::Up);   // grey key: repeats with its prefix
    rig.Host.KeyUpAt(Milliseconds(1000), Keys::A);     // not the repeating key
    rig.Host.KeyUpAt(Milliseconds(1500), Keys::Up);
    rig.RunUntil(Milliseconds(2500));
    EXPECT_EQ(rig.TimesOf(0x1E).size(), 1u);  // A never repeats once Up is pressed
    const auto ups = rig.TimesOf(0x48);
    ASSERT_GE(ups.size(), 2u);
    EXPECT_EQ(ups[1], Milliseconds(801));  // the prefix at 800 ms, one byte's time ahead
    EXPECT_LT(ups.back(), Milliseconds(1500));
    EXPECT_EQ(rig.TimesOf(0xE0).size(), ups.size() + 1);  // every make and the break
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
        {"esc", PcKey{0x01}}, {"space", PcKey{0x39}}, {"enter", PcKey{0x1C}},
        {"up", PcKey{0x48, true}}, {"left", PcKey{0x4B, true}}, {"a", PcKey{0x1E}},
        {"J", PcKey{0x24}}, {"0", PcKey{0x0B}}, {"1", PcKey{0x02}}, {"0x2a", PcKey{0x2A}},
        {"0x80", std::nullopt}, {"0x00", std::nullopt}, {"tab", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PcKeyByName(c.Name), c.Key) << c.Name;
}

}  // namespace
}  // namespace qv
