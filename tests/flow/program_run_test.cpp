// SPDX-License-Identifier: GPL-2.0-or-later
// Whole runs of the program on the scripted machine: start-up, play, the
// result screen's key reads and shutdown.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "graphics/sheet_cutting.h"
#include "graphics/sheet_decoder.h"
#include "input/game_tick.h"
#include "motion/heading_steps.h"
#include "support/game_run.h"

namespace qv {
namespace {

using test::GameRun;

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::size_t at, std::vector<std::uint8_t> expected) {
    return bytes.size() >= at + expected.size() &&
           std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(ProgramRunTest, EscEndsPlayAndShutdownRestoresTheMachine) {
    GameRun run;
    run.Host.RecordPorts = true;
    run.Host.TapAt(Milliseconds(200), Keys::Space);
    run.Host.TapAt(Milliseconds(1000), Keys::Esc);
    run.Host.TapAt(Milliseconds(2000), Keys::A);
    run.Host.TapAt(Milliseconds(3000), Keys::A);
    EXPECT_EQ(run.Run(), 0);

    // Timer: the game's rate at start-up, the standard rate at shutdown.
    const auto timer = run.TimerWrites();
    ASSERT_EQ(timer.size(), 6u);
    EXPECT_TRUE(StartsWith(timer, 0, {0x36, 0x2A, 0x85}));
    EXPECT_TRUE(StartsWith(timer, 3, {0x36, 0x00, 0x00}));
    EXPECT_EQ(run.Pc.TimerDivisor(), 0);
    EXPECT_EQ(run.Pc.VideoMode(), TextMode);
    EXPECT_EQ(run.Pc.GetVector(TimerVector), run.Pc.BiosTimerHandler());
    EXPECT_EQ(run.Pc.GetVector(KeyboardVector), run.Pc.BiosKeyboardHandler());
    EXPECT_EQ(run.Pc.BlocksInUse(), 0u);
    EXPECT_TRUE(run.Pc.TextScreenCleared());
    // Esc's own keystroke satisfied the result screen's read; the first A
    // press the second read.
    EXPECT_GE(run.Pc.Now(), Milliseconds(2000));
    EXPECT_LT(run.Pc.Now(), Milliseconds(2100));
}

TEST(ProgramRunTest, PlayPresentsOnceARefreshAndTicksAtTheGameRate) {
    GameRun run;
    std::uint64_t framesInWindow = 0;
    run.Host.OnShow = [&](const Machine& pc, MachineTime when) {
        if (pc.VideoMode() == GraphicsMode && when >= Seconds(1) && when < Seconds(11)) ++framesInWindow;
    };
    run.Host.TapAt(Milliseconds(100), Keys::Space);
    run.Host.KeyDownAt(Seconds(11), Keys::Esc);
    run.Host.KeyDownAt(Seconds(12), Keys::Up);  // both reads at once
    EXPECT_EQ(run.Run(), 0);
    EXPECT_GE(framesInWindow, 700u);
    EXPECT_LE(framesInWindow, 701u);
    // The game's tick ran from its installation at time 0 to shutdown.
    const double seconds = static_cast<double>(run.Pc.Now()) / 1e9;
    EXPECT_NEAR(static_cast<double>(run.Pc.InterruptsServed(TimerVector)) / seconds, 35.0009, 0.05);
}

// A tick can turn and move a car between its drawing and the frame's
// showing: what a frame shows is the record of the drawing, not the car.
TEST(ProgramRunTest, TheDrawnRecordIsTheCarThatTheShownFrameHolds) {
    // Every heading's 22 x 22 picture, cut from the program's own sheet.
    test::GameRig cutter;
    cutter.AllocateSurfaces();
    cutter.DecodeSheet();
    std::array<std::vector<std::uint8_t>, HeadingCount> pictures;
    for (std::uint8_t h = 0; h < HeadingCount; ++h) {
        CutCarFrame(cutter.Pc, cutter.G.State.SheetSurface, h, cutter.G.State.Players[0].CarFrame);
        const auto frame = cutter.G.State.Players[0].CarFrame;
        pictures[h].assign(frame.begin(), frame.end());
    }

    GameRun run;
    int playFrames = 0;
    int turnedSinceDrawn = 0;
    int movedSinceDrawn = 0;
    run.Host.OnShow = [&](const Machine& pc, MachineTime) {
        if (pc.VideoMode() != GraphicsMode || run.G.Progress != Stage::Playing) return;
        ++playFrames;
        for (std::size_t i = 0; i < 2; ++i) {
            const DrawnCar& drawn = run.G.Drawn[i];
            const PlayerCar& car = run.G.State.Players[i];
            ASSERT_LT(drawn.Heading, HeadingCount);
            EXPECT_TRUE(std::ranges::equal(car.CarFrame, pictures[drawn.Heading]))
                << "car " << i + 1 << " is not shown with heading " << int{drawn.Heading};
            turnedSinceDrawn += drawn.Heading != car.Heading;
            movedSinceDrawn += drawn.X != car.X || drawn.Y != car.Y;
        }
    };
    run.Host.TapAt(Milliseconds(100), Keys::Space);
    run.Host.KeyDownAt(Milliseconds(500), Keys::Left);
    run.Host.KeyDownAt(Milliseconds(500), Keys::Up);
    run.Host.KeyDownAt(Milliseconds(500), Keys::A);
    run.Host.KeyDownAt(Milliseconds(3000), Keys::Esc);
    run.Host.KeyDownAt(Milliseconds(3500), Keys::Down);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_GT(playFrames, 100);
    EXPECT_GT(turnedSinceDrawn, 0) << "no tick turned a car between its drawing and its showing";
    EXPECT_GT(movedSinceDrawn, 0) << "no tick moved a car between its drawing and its showing";
}

struct EndCase {
    const char* Name;
    PcKey Key;
    MachineTime SecondPress;  // 0: one press ends both reads
};

TEST(ProgramRunTest, ResultScreenReadsArrowKeysAsTwoCharacters) {
    const EndCase cases[] = {
        {"arrow key", Keys::Up, 0},
        {"letter", Keys::A, Milliseconds(4000)},
    };
    for (const EndCase& c : cases) {
        GameRun run;
        run.Host.TapAt(Milliseconds(100), Keys::Space);
        // Esc ends play; the Shift pressed after it empties the type-ahead
        // buffer, so no keystroke waits when the result screen reads.
        run.Host.KeyDownAt(Milliseconds(1000), Keys::Esc);
        run.Host.KeyDownAt(Milliseconds(1001), PcKey{0x2A});
        run.Host.KeyUpAt(Milliseconds(1500), Keys::Esc);
        run.Host.KeyUpAt(Milliseconds(1500), PcKey{0x2A});
        run.Host.TapAt(Milliseconds(3000), c.Key);
        if (c.SecondPress != 0) run.Host.TapAt(c.SecondPress, c.Key);
        MachineTime textModeAt = -1;
        run.Host.OnShow = [&](const Machine& pc, MachineTime when) {
            if (pc.VideoMode() == TextMode && textModeAt < 0) textModeAt = when;
        };
        EXPECT_EQ(run.Run(), 0) << c.Name;
        // The arrow's character comes with its second byte, one byte's time
        // after its prefix.
        const MachineTime end = c.SecondPress != 0 ? c.SecondPress
                                                   : Milliseconds(3000) + KeyboardController::ByteSpacing;
        EXPECT_EQ(textModeAt, end) << c.Name;
    }
}

TEST(ProgramRunTest, EscHeldOnTheTitleEndsPlayAfterOneFrame) {
    GameRun run;
    int playFrames = 0;
    run.Host.OnShow = [&](const Machine&, MachineTime) {
        if (run.G.Progress == Stage::Playing) ++playFrames;
    };
    run.Host.KeyDownAt(Milliseconds(100), Keys::Esc);  // held: ignored by the title
    run.Host.KeyDownAt(Milliseconds(300), Keys::Space);
    run.Host.KeyDownAt(Milliseconds(1000), Keys::Up);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(playFrames, 1);
}

TEST(ProgramRunTest, TapsWithPressAndReleaseAtOneInstantLeaveTheTitleAndSatisfyTheKeyReads) {
    GameRun run;
    run.Host.TapAt(Milliseconds(100), Keys::Space, 0);
    run.Host.TapAt(Milliseconds(1000), Keys::Esc);  // its keystroke satisfies the first read
    run.Host.TapAt(Milliseconds(3000), Keys::A, 0);
    run.Host.StopAt(Seconds(10));
    MachineTime textModeAt = -1;
    run.Host.OnShow = [&](const Machine& pc, MachineTime when) {
        if (pc.VideoMode() == TextMode && textModeAt < 0) textModeAt = when;
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(textModeAt, Milliseconds(3000));
}

TEST(ProgramRunTest, EscPressedAndReleasedBetweenTwoEndTestsGoesUnseen) {
    GameRun run;
    run.Host.TapAt(Milliseconds(100), Keys::Space);
    int playFrames = 0;
    run.Host.OnShow = [&](const Machine&, MachineTime when) {
        if (run.G.Progress != Stage::Playing) return;
        // This frame's end test comes at once; the next one a refresh later.
        if (++playFrames == 10) run.Host.TapAt(when + Milliseconds(2), Keys::Esc, Milliseconds(5));
    };
    run.Host.StopAt(Seconds(2));
    EXPECT_EQ(run.Run(), ExitTimeLimit);
    EXPECT_EQ(run.G.Progress, Stage::Playing);
    EXPECT_GT(playFrames, 100);
}

// A minute of a key flooding the keyboard three times faster than its line
// runs: the keyboard loses what it cannot hold, so Esc pressed two seconds
// after the flood ends play at the next frame.
TEST(ProgramRunTest, EscAfterAKeyFloodEndsPlayAtOnce) {
    GameRun run;
    const PcKey x{0x2D};
    run.Host.TapAt(Milliseconds(100), Keys::Space);
    for (MachineTime t = Seconds(1); t < Seconds(61); t += Milliseconds(1))
        for (int i = 0; i < 3; ++i) run.Host.TapAt(t, x, 0);
    run.Host.TapAt(Seconds(63), Keys::Esc);  // its keystroke satisfies the first read
    run.Host.TapAt(Seconds(64), Keys::A);
    run.Host.StopAt(Seconds(70));
    MachineTime lastPlay = -1;
    MachineTime textModeAt = -1;
    run.Host.OnShow = [&](const Machine& pc, MachineTime when) {
        if (run.G.Progress == Stage::Playing) lastPlay = when;
        if (pc.VideoMode() == TextMode && textModeAt < 0) textModeAt = when;
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_GE(lastPlay, Seconds(62));
    EXPECT_LT(lastPlay, Seconds(63) + Milliseconds(30));  // a frame or two
    EXPECT_EQ(textModeAt, Seconds(64));
}

// Car 1 turns on the spot with Right held. A Pause holds the program in its
// keyboard interrupt: no frame is shown, yet the tick goes on turning the car.
// Esc ends the pause and, being down at the end test, the game; the keypad
// arrow then ends both key reads at once, as Num Lock is still off.
TEST(ProgramRunTest, PauseHoldsThePictureWhileTheTickDrivesAndAKeyEndsIt) {
    GameRun run;
    run.Host.TapAt(Milliseconds(100), Keys::Space);
    run.Host.KeyDownAt(Milliseconds(500), Keys::Right);
    run.Host.KeyDownAt(Milliseconds(1000), Keys::Pause);
    run.Host.KeyUpAt(Milliseconds(1100), Keys::Pause);
    run.Host.TapAt(Milliseconds(2000), Keys::Esc);    // the firmware keeps its keystroke
    run.Host.TapAt(Milliseconds(3000), PcKey{0x48});  // keypad 8
    struct Shown {
        MachineTime When;
        std::uint8_t Heading;
        std::uint64_t Ticks;
    };
    std::vector<Shown> play;
    MachineTime textModeAt = -1;
    run.Host.OnShow = [&](const Machine& pc, MachineTime when) {
        if (run.G.Progress == Stage::Playing)
            play.push_back({when, run.G.State.Players[0].Heading, pc.InterruptsServed(TimerVector)});
        if (pc.VideoMode() == TextMode && textModeAt < 0) textModeAt = when;
    };
    EXPECT_EQ(run.Run(), 0);
    const auto resumed =
        std::find_if(play.begin(), play.end(), [](const Shown& s) { return s.When > Milliseconds(1000); });
    ASSERT_TRUE(resumed != play.end() && resumed != play.begin());
    const Shown& before = *(resumed - 1);
    // The Pause's 45h came at 1002 ms; the next frame once Esc was pressed.
    EXPECT_GE(resumed->When, Milliseconds(2000));
    EXPECT_LT(resumed->When, Milliseconds(2000) + Milliseconds(15));
    const std::uint64_t ticks = resumed->Ticks - before.Ticks;
    EXPECT_GE(ticks, 35u);
    EXPECT_EQ(resumed->Heading, (before.Heading + ticks) % 24);
    EXPECT_EQ(resumed + 1, play.end());  // Esc ended play after that frame
    EXPECT_EQ(textModeAt, Milliseconds(3000));
}

TEST(ProgramRunTest, TooLittleMemoryEndsWith203BeforeTheTimerOrAVectorIsTouched) {
    GameRun run(MachineSettings{.MemoryBudget = 150'000});
    run.Host.RecordPorts = true;
    EXPECT_EQ(run.Run(), ExitOutOfMemory);
    EXPECT_TRUE(run.TimerWrites().empty());
    EXPECT_EQ(run.Pc.GetVector(TimerVector), run.Pc.BiosTimerHandler());
    EXPECT_EQ(run.Pc.GetVector(KeyboardVector), run.Pc.BiosKeyboardHandler());
    EXPECT_EQ(run.Pc.VideoMode(), TextMode);  // the report is readable
}

TEST(ProgramRunTest, ClosingTheWindowRestoresTheMachine) {
    for (const MachineTime closeAt : {Milliseconds(500), Milliseconds(1500), Milliseconds(3500)}) {
        GameRun run;
        run.Host.TapAt(Milliseconds(1000), Keys::Space);
        run.Host.TapAt(Milliseconds(2000), Keys::Esc);
        run.Host.CloseAt(closeAt);
        EXPECT_EQ(run.Run(), 0);
        EXPECT_EQ(run.Pc.TimerDivisor(), 0) << closeAt;
        EXPECT_EQ(run.Pc.VideoMode(), TextMode) << closeAt;
        EXPECT_EQ(run.Pc.GetVector(TimerVector), run.Pc.BiosTimerHandler()) << closeAt;
        EXPECT_EQ(run.Pc.GetVector(KeyboardVector), run.Pc.BiosKeyboardHandler()) << closeAt;
    }
}

TEST(ProgramRunTest, ClosingTheWindowDuringAPauseRestoresTheMachine) {
    GameRun run;
    run.Host.TapAt(Milliseconds(100), Keys::Space);
    run.Host.KeyDownAt(Milliseconds(1000), Keys::Pause);
    run.Host.CloseAt(Milliseconds(1500));
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.G.Progress, Stage::Playing);
    EXPECT_FALSE(run.Pc.InterruptsHeld());
    EXPECT_EQ(run.Pc.TimerDivisor(), 0);
    EXPECT_EQ(run.Pc.VideoMode(), TextMode);
    EXPECT_EQ(run.Pc.GetVector(TimerVector), run.Pc.BiosTimerHandler());
    EXPECT_EQ(run.Pc.GetVector(KeyboardVector), run.Pc.BiosKeyboardHandler());
}

// A sheet decoded once and handed to many runs gives every frame the run
// that decodes it itself shows; one of another size is not used.
TEST(ProgramRunTest, AKeptDecodedSheetShowsWhatDecodingShows) {
    const auto play = [](std::span<const std::uint8_t> kept) {
        GameRun run;
        run.Host.RecordFrames = true;
        run.G.DecodedSheet = kept;
        run.Host.TapAt(Milliseconds(200), Keys::Space);
        run.Host.TapAt(Milliseconds(400), Keys::Right, Milliseconds(500));
        run.Host.TapAt(Milliseconds(400), Keys::A, Milliseconds(500));
        run.Host.TapAt(Milliseconds(1500), Keys::Esc);
        run.Host.TapAt(Milliseconds(2500), Keys::Enter);
        run.Host.TapAt(Milliseconds(3000), Keys::Enter);
        EXPECT_EQ(run.Run(), 0);
        return run.Host.Frames();
    };
    std::vector<std::uint8_t> sheet(SheetSurfaceBytes, 0);
    DecodeSheet(SheetImage(), sheet);
    const std::vector<std::uint8_t> shortSheet(SheetSurfaceBytes - 1, 0x55);
    const std::vector<VisibleFrame> decoded = play({});
    ASSERT_GT(decoded.size(), 50u);
    for (const std::span<const std::uint8_t> kept :
         {std::span<const std::uint8_t>(sheet), std::span<const std::uint8_t>(shortSheet)}) {
        const std::vector<VisibleFrame> frames = play(kept);
        ASSERT_EQ(frames.size(), decoded.size()) << "kept sheet of " << kept.size() << " bytes";
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].When, decoded[i].When) << "frame " << i;
            EXPECT_TRUE(frames[i].Screen == decoded[i].Screen && frames[i].Dac == decoded[i].Dac)
                << "frame " << i << " with a kept sheet of " << kept.size() << " bytes";
        }
    }
}

}  // namespace
}  // namespace qv
