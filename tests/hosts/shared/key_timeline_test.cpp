// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/shared/key_timeline.h"

#include <gtest/gtest.h>

#include "hosts/scripted/scripted_host.h"
#include "hosts/shared/held_keys.h"
#include "hosts/shared/pc_keys.h"
#include "platform/dos_services.h"

namespace qv {
namespace {

ScriptEvent Down(MachineTime when, PcKey key) { return {when, ScriptEvent::Kind::KeyDown, key, 0}; }

TEST(KeyTimelineTest, AWaitEndsAtTheNextEventAndDeliveryTakesWhatIsDue) {
    KeyTimeline timeline;
    EXPECT_EQ(timeline.WaitEnd(Milliseconds(50)), Milliseconds(50));
    timeline.Add(Down(Milliseconds(30), Keys::Up));
    timeline.Add(Down(Milliseconds(10), Keys::Left));
    // An event added while others wait falls into place, after those of its time.
    timeline.Add(Down(Milliseconds(10), Keys::Right));
    EXPECT_EQ(timeline.WaitEnd(Milliseconds(50)), Milliseconds(10));
    EXPECT_EQ(timeline.WaitEnd(Milliseconds(5)), Milliseconds(5));
    EXPECT_FALSE(timeline.Due(Milliseconds(9)));

    ScriptedHost host;
    Machine pc(host);
    timeline.Deliver(pc, Milliseconds(10));
    EXPECT_FALSE(timeline.Due(Milliseconds(29)));
    EXPECT_EQ(timeline.WaitEnd(Milliseconds(50)), Milliseconds(30));
    timeline.Deliver(pc, Milliseconds(40));
    EXPECT_FALSE(timeline.Pending());
    // Once all is handed over, a new event is the next one again.
    timeline.Add(Down(Milliseconds(45), Keys::Down));
    EXPECT_EQ(timeline.WaitEnd(Milliseconds(50)), Milliseconds(45));
}

TEST(KeyTimelineTest, ACloseEndsTheProgramAtItsTime) {
    KeyTimeline timeline({{Milliseconds(20), ScriptEvent::Kind::Close, {}, 0}});
    ScriptedHost host;
    Machine pc(host);
    timeline.Deliver(pc, Milliseconds(19));
    EXPECT_NO_THROW(pc.PeekByte(0x40, 0x17));
    timeline.Deliver(pc, Milliseconds(20));
    try {
        pc.PeekByte(0x40, 0x17);
        ADD_FAILURE() << "the program went on after the close";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.ExitCode, 0);
    }
}

TEST(HeldKeysTest, AKeyIsDownWhileAnySourceHoldsIt) {
    enum Step { Press, Release };
    struct Case {
        KeySource Source;
        Step What;
        PcKey Key;
        bool Sent;  // whether the machine sees the key go down or up
    };
    const KeySource keyboard = KeySource::Keyboard, pad = KeySource::Player1Pad, touch = KeySource::Touch;
    const Case cases[] = {
        {keyboard, Press, Keys::Up, true},
        {pad, Press, Keys::Up, false},       // already down
        {keyboard, Press, Keys::Up, false},  // a repeat of a held key
        {keyboard, Release, Keys::Up, false},
        {pad, Release, Keys::Up, true},     // the last lets go
        {touch, Release, Keys::Up, false},  // it never held it
        {pad, Press, Keys::Left, true},
        {keyboard, Press, Keys::Right, true},
        // The prefixed key and the plain one of the same code are two keys.
        {keyboard, Press, PcKey{0x4B, false}, true},
    };
    HeldKeys held;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.What == Press ? held.Press(c.Source, c.Key) : held.Release(c.Source, c.Key), c.Sent)
            << "step " << i;
    }
    // Letting go of the keyboard's keys sends only those no pad holds.
    std::vector<PcKey> up;
    held.ReleaseAll(keyboard, [&](PcKey key) { up.push_back(key); });
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], (PcKey{0x4B, false}));
    EXPECT_EQ(up[1], Keys::Right);
    EXPECT_TRUE(held.Release(pad, Keys::Left));
}

}  // namespace
}  // namespace qv
