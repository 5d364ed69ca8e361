// SPDX-License-Identifier: GPL-2.0-or-later
// The clock of a live stream watched: machine time never reaches how far the
// stream is known, a late stream holds it until the stream is a cushion
// ahead, a watch far behind catches up at once, and a stream cut short or
// bad ends the watch where it must.

#include "hosts/key_script/stream_clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

#include "hosts/scripted/scripted_host.h"
#include "hosts/shared/pc_keys.h"

namespace qv {
namespace {

constexpr MachineTime Start = Seconds(3);  // the wall's time when the clock is made

// A pipe the test writes the stream into, and a clock reading it on a wall
// the test moves.
struct StreamRig {
    std::array<int, 2> Pipe{-1, -1};
    MachineTime Wall = Start;
    std::optional<ScriptStream> Stream;
    std::optional<StreamClock> Clock;
    ScriptedHost Host;
    Machine Pc{Host};

    StreamRig() {
        EXPECT_EQ(::pipe(Pipe.data()), 0);
        Stream.emplace(Pipe[0], "the stream");
        Clock.emplace(
            *Stream, [this] { return Wall; }, Milliseconds(4));
    }
    ~StreamRig() {
        for (const int fd : Pipe)
            if (fd >= 0) ::close(fd);
    }
    StreamRig(const StreamRig&) = delete;
    StreamRig& operator=(const StreamRig&) = delete;

    void Write(std::string_view text) { ASSERT_EQ(::write(Pipe[1], text.data(), text.size()), ssize_t(text.size())); }
    void CloseStream() {
        ::close(Pipe[1]);
        Pipe[1] = -1;
    }
    // A wait for `deadline`, the wall moved to its end.
    std::optional<MachineTime> WaitFor(MachineTime deadline) {
        const auto end = Clock->End(deadline);
        if (!end) return std::nullopt;
        Wall = Clock->WallAt(*end);
        Clock->Arrive(Pc, *end);
        return end;
    }
};

TEST(StreamClockTest, TheMachineStaysShortOfWhatTheStreamSays) {
    StreamRig rig;
    rig.Write("start 07:00:00.00\n100 down space\n");
    EXPECT_FALSE(rig.Clock->End(Milliseconds(50))) << "played before the stream was a cushion ahead";
    rig.Clock->WaitHeld(0);
    EXPECT_TRUE(rig.Clock->Late());
    rig.Write("450 up space\n600 horizon\n");
    // Known to 600 ms, a cushion ahead: the held wall time is skipped.
    rig.Wall += Seconds(2);
    rig.Clock->WaitHeld(0);
    EXPECT_FALSE(rig.Clock->Late());
    EXPECT_TRUE(rig.Clock->Begun());
    EXPECT_EQ(rig.Clock->WallAt(0), rig.Wall);
    // Waits end at the stream's events, and never at or past its horizon.
    EXPECT_EQ(rig.WaitFor(Milliseconds(500)), Milliseconds(100));
    EXPECT_EQ(rig.WaitFor(Milliseconds(500)), Milliseconds(450));
    EXPECT_EQ(rig.WaitFor(Milliseconds(599)), Milliseconds(599));
    EXPECT_FALSE(rig.WaitFor(Milliseconds(600))) << "events of the horizon's own time may still come";
    EXPECT_TRUE(rig.Clock->Late());
    EXPECT_EQ(rig.Clock->Now(), Milliseconds(599));
    // An event at the horizon is still taken, in its place.
    rig.Write("600 down h\n700 horizon\n");
    rig.Clock->WaitHeld(0);
    EXPECT_TRUE(rig.Clock->Late()) << "played on less than a cushion ahead";
    rig.Write("1100 horizon\n");
    rig.Clock->WaitHeld(0);
    EXPECT_EQ(rig.WaitFor(Milliseconds(800)), Milliseconds(600));
}

TEST(StreamClockTest, TheEndLinePlaysTheRestAndACutStreamStopsWhereItWasKnown) {
    struct Case {
        const char* Rest;
        bool Closed;
        std::optional<MachineTime> StopsAt;  // CutAt
        MachineTime Reached;                 // a wait for 10 s ends there
    };
    const Case cases[] = {
        {"2000 close\n2500 end\n", false, std::nullopt, Milliseconds(2000)},
        {"2000 horizon\n", true, Milliseconds(2000), Milliseconds(2000)},
        {"", true, Milliseconds(300), Milliseconds(300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rest);
        StreamRig rig;
        rig.Write("300 down space\n");
        rig.Write(c.Rest);
        if (c.Closed) rig.CloseStream();
        rig.Clock->WaitHeld(0);
        EXPECT_EQ(rig.Clock->CutAt(), c.StopsAt);
        EXPECT_EQ(rig.WaitFor(Seconds(10)), Milliseconds(300));
        EXPECT_EQ(rig.WaitFor(Seconds(10)), c.Reached);
        EXPECT_FALSE(rig.Clock->Ended());
    }
}

TEST(StreamClockTest, AWatchFarBehindCatchesUpAtOnceThenIsPacedAgain) {
    StreamRig rig;
    std::string minute = "start 07:00:00.00\n";
    for (int s = 1; s < 60; ++s) minute += std::to_string(s * 1000) + " down space\n";
    rig.Write(minute + "60000 horizon\n");
    rig.Clock->WaitHeld(0);
    // Every wait is due at once, and the host shows nothing, until the
    // machine is a cushion behind the stream.
    MachineTime at = 0;
    int waits = 0;
    while (rig.Clock->End(at + Milliseconds(10)) && rig.Clock->Replaying()) {
        EXPECT_EQ(rig.Clock->WallAt(at + Milliseconds(10)), rig.Wall);
        at = *rig.WaitFor(at + Milliseconds(10));
        ASSERT_LT(++waits, 10000);
    }
    EXPECT_FALSE(rig.Clock->Replaying());
    EXPECT_EQ(rig.Wall, Start) << "the catching up waited for the wall";
    EXPECT_GE(rig.Clock->Now(), Milliseconds(60000) - StreamClock::Cushion - Milliseconds(10));
    EXPECT_LE(rig.Clock->Now(), Milliseconds(60000) - StreamClock::Cushion);
    // Paced from the present on: the next wait ends its own length later.
    const MachineTime now = rig.Clock->Now();
    EXPECT_EQ(rig.WaitFor(now + Milliseconds(10)), now + Milliseconds(10));
    EXPECT_EQ(rig.Wall, Start + Milliseconds(10));
    // A stream a little behind, as one that comes in bursts is, stays paced.
    rig.Write("62000 horizon\n");
    EXPECT_TRUE(rig.Clock->End(now + Milliseconds(20)));
    EXPECT_FALSE(rig.Clock->Replaying());
}

TEST(StreamClockTest, ABadLineEndsTheWatchAndSaysWhere) {
    StreamRig rig;
    rig.Write("start 07:00:00.00\n500 horizon\n400 down space\n");
    rig.Clock->End(Seconds(1));
    EXPECT_EQ(rig.Clock->Ended(), 2);
    ASSERT_TRUE(rig.Stream->Problem());
    EXPECT_EQ(*rig.Stream->Problem(), "the stream:3: time 400 is earlier than the horizon before it");
}

TEST(StreamClockTest, AClosedWindowEndsAWatchHeldForTheStream) {
    StreamRig rig;
    rig.Write("100 down space\n");
    EXPECT_FALSE(rig.Clock->End(Seconds(1)));
    EXPECT_FALSE(rig.Clock->Press({0, ScriptEvent::Kind::KeyDown, Keys::Space, 0}, rig.Wall))
        << "a watcher's key is taken";
    EXPECT_TRUE(rig.Clock->Press({0, ScriptEvent::Kind::Close, {}, 0}, rig.Wall));
    const auto end = rig.WaitFor(Seconds(1));
    ASSERT_TRUE(end);
    EXPECT_GT(*end, 0);
    EXPECT_LE(*end, Milliseconds(100));
}

}  // namespace
}  // namespace qv
