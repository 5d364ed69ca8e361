// SPDX-License-Identifier: GPL-2.0-or-later
// A saved machine put back at the retrace wait plays on as it would have:
// the timer's phase, the keyboard's waiting bytes and repeats, the BIOS and
// the screen come back exactly. And the pieces a saved block keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/key_script/key_names.h"
#include "platform/byte_delta.h"
#include "platform/machine.h"
#include "platform/machine_state.h"
#include "support/rewind_host.h"

namespace qv {
namespace {

// A program that counts ticks, logs every keyboard byte and waits for the
// retrace like the game's frame loop, drawing its tick count into video
// memory once a frame; what it keeps outside the machine is saved beside it.
struct FrameProgram {
    Machine* Pc = nullptr;
    InterruptHandler Bios;
    std::uint64_t Ticks = 0;
    std::vector<std::pair<MachineTime, std::uint8_t>> Bytes;
    std::uint64_t Frames = 0;
    std::vector<std::uint8_t> Frame = std::vector<std::uint8_t>(VideoMemorySize);
};

void CountTick(void* context) {
    auto& p = *static_cast<FrameProgram*>(context);
    ++p.Ticks;
    p.Pc->Out(0x20, 0x20);
}

void LogByte(void* context) {
    auto& p = *static_cast<FrameProgram*>(context);
    p.Bytes.emplace_back(p.Pc->Now(), p.Pc->In(0x60));
    p.Pc->CallAsInterrupt(p.Bios);  // the BIOS makes the keystroke and acknowledges
}

struct Outcome {
    std::uint64_t Frames = 0;
    std::uint64_t Ticks = 0;
    std::vector<std::pair<MachineTime, std::uint8_t>> Bytes;
    MachineState Final;
    VideoMemory Screen{};
    int TypeAhead = 0;
};

// Runs the program for three seconds. `onWait` may save and restore.
Outcome RunFrames(test::RewindHost& host, Machine& pc, FrameProgram& program,
                  const std::function<void()>& onWait = {}) {
    host.OnWait = [&](Machine&) {
        if (onWait) onWait();
    };
    pc.SetVector(TimerVector, {&CountTick, &program});
    pc.SetVector(KeyboardVector, {&LogByte, &program});
    pc.Out(0x43, 0x36);  // the game's 35 Hz
    pc.Out(0x40, 0x2A);
    pc.Out(0x40, 0x85);
    Outcome out;
    while (pc.Now() < Seconds(3)) {
        while ((pc.In(0x3DA) & 0x08) != 0) {
        }
        while ((pc.In(0x3DA) & 0x08) == 0) {
        }
        ++program.Frames;
        program.Frame[program.Ticks % VideoMemorySize] = static_cast<std::uint8_t>(program.Frames);
        pc.WriteVideoMemory(program.Frame, VideoMemorySize / 2);
        if (pc.Now() >= Seconds(3) - Milliseconds(30) && out.Final.Screen.BlockSize() == 0) {
            // The last frame's wait: the state the run ends in.
            host.OnWait = [&](Machine&) { pc.SaveState(out.Final, program.Frame); };
        }
    }
    out.Frames = program.Frames;
    out.Ticks = program.Ticks;
    out.Bytes = program.Bytes;
    out.Screen = pc.Screen();
    out.TypeAhead = pc.TypeAheadCount();
    return out;
}

std::vector<ScriptEvent> Typing() {
    return {
        {Milliseconds(400), ScriptEvent::Kind::KeyDown, Keys::Right, 0},  // repeats from 900 ms
        {Milliseconds(1234), ScriptEvent::Kind::KeyDown, Keys::A, 0},     // takes over the repeat
        {Milliseconds(1300), ScriptEvent::Kind::KeyUp, Keys::A, 0},
        {Milliseconds(2100), ScriptEvent::Kind::KeyUp, Keys::Right, 0},
        {Milliseconds(2200), ScriptEvent::Kind::KeyDown, Keys::Pause, 0},  // six bytes, 1 ms apart
        {Milliseconds(2600), ScriptEvent::Kind::KeyDown, Keys::A, 0},      // ends the pause
        {Milliseconds(2650), ScriptEvent::Kind::KeyUp, Keys::A, 0},
    };
}

struct RestoreCase {
    std::string Name;
    // Whether to save at this wait, given the state it would save.
    std::function<bool(const MachineState&)> SaveHere;
    MachineTime RestoreAt;
};

class MachineStateTest : public testing::TestWithParam<RestoreCase> {};

TEST_P(MachineStateTest, ARestoredMachinePlaysOnAsItWould) {
    const RestoreCase& c = GetParam();
    test::RewindHost reference(Typing());
    Machine referencePc(reference);
    FrameProgram referenceProgram{&referencePc, referencePc.BiosKeyboardHandler(), 0, {}, 0};
    const Outcome expected = RunFrames(reference, referencePc, referenceProgram);

    test::RewindHost host(Typing());
    Machine pc(host);
    FrameProgram program{&pc, pc.BiosKeyboardHandler(), 0, {}, 0};
    MachineState saved;
    test::RewindHost::Mark mark;
    FrameProgram savedProgram;
    bool restored = false;
    const Outcome outcome = RunFrames(host, pc, program, [&] {
        if (!pc.WaitingForRetrace()) return;
        if (saved.Screen.BlockSize() == 0) {
            MachineState candidate;
            ASSERT_TRUE(pc.SaveState(candidate, {}));
            if (!c.SaveHere(candidate)) return;
            saved = candidate;
            mark = host.Save();
            savedProgram = program;
        } else if (!restored && pc.Now() >= c.RestoreAt) {
            host.Restore(mark);
            ASSERT_TRUE(pc.RestoreState(saved, {}));
            program = savedProgram;
            restored = true;
        }
    });
    ASSERT_TRUE(restored);
    EXPECT_EQ(outcome.Frames, expected.Frames);
    EXPECT_EQ(outcome.Ticks, expected.Ticks);
    EXPECT_EQ(outcome.Bytes, expected.Bytes);
    EXPECT_EQ(outcome.TypeAhead, expected.TypeAhead);
    EXPECT_TRUE(outcome.Screen == expected.Screen);
    EXPECT_TRUE(outcome.Final == expected.Final);
}

constexpr MachineTime Never = KeyboardController::Never;

INSTANTIATE_TEST_SUITE_P(
    Moments, MachineStateTest,
    testing::Values(RestoreCase{"BeforeAnyKey", [](const MachineState& s) { return s.When >= Milliseconds(100); },
                                Milliseconds(2500)},
                    // The grey key's E0h has been handed over, its make code waits 1 ms behind.
                    RestoreCase{"BetweenAKeysTwoBytes",
                                [](const MachineState& s) {
                                    return s.When >= Milliseconds(400) && s.Keyboard.NextDelivery() != Never &&
                                           s.Keyboard.NextDelivery() <= s.When + KeyboardController::ByteSpacing;
                                },
                                Milliseconds(1000)},
                    // Right held, its repeats under way, its next one due.
                    RestoreCase{"InTheMiddleOfRepeats",
                                [](const MachineState& s) {
                                    return s.When >= Milliseconds(1000) && s.Keyboard.NextDelivery() != Never;
                                },
                                Milliseconds(1200)},
                    RestoreCase{"AcrossTheRepeatTakeover",
                                [](const MachineState& s) { return s.When >= Milliseconds(1100); }, Milliseconds(1900)},
                    // Pause's sequence on its way: the BIOS holds the program from its
                    // fourth byte, so the save lands between the first bytes.
                    RestoreCase{"InsidePausesSequence",
                                [](const MachineState& s) {
                                    return s.When >= Milliseconds(2200) && s.Keyboard.NextDelivery() != Never;
                                },
                                Milliseconds(2900)}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return info.param.Name; });

// Back to an early state, then forward again to a later one: each wakes to
// the read it was saved in, not to the one the stack was in.
TEST(MachineStateJumpTest, BackThenForwardAgain) {
    test::RewindHost reference(Typing());
    Machine referencePc(reference);
    FrameProgram referenceProgram{&referencePc, referencePc.BiosKeyboardHandler(), 0, {}, 0};
    const Outcome expected = RunFrames(reference, referencePc, referenceProgram);

    test::RewindHost host(Typing());
    Machine pc(host);
    FrameProgram program{&pc, pc.BiosKeyboardHandler(), 0, {}, 0};
    struct Saved {
        MachineState State;
        test::RewindHost::Mark Mark;
        FrameProgram Program;
    };
    Saved early;
    Saved late;
    int step = 0;  // saved early, saved late, back to early, forward to late
    const auto restore = [&](const Saved& s) {
        host.Restore(s.Mark);
        ASSERT_TRUE(pc.RestoreState(s.State, {}));
        program = s.Program;
        ++step;
    };
    const Outcome outcome = RunFrames(host, pc, program, [&] {
        if (!pc.WaitingForRetrace()) return;
        const MachineTime now = pc.Now();
        if (step == 0 && now >= Milliseconds(500)) {
            ASSERT_TRUE(pc.SaveState(early.State, {}));
            early.Mark = host.Save();
            early.Program = program;
            ++step;
        } else if (step == 1 && now >= Milliseconds(1500)) {
            ASSERT_TRUE(pc.SaveState(late.State, {}));
            late.Mark = host.Save();
            late.Program = program;
            ++step;
        } else if (step == 2 && now >= Milliseconds(1600)) {
            restore(early);
        } else if (step == 3) {
            restore(late);
        }
    });
    EXPECT_EQ(step, 4);
    EXPECT_EQ(outcome.Frames, expected.Frames);
    EXPECT_EQ(outcome.Ticks, expected.Ticks);
    EXPECT_EQ(outcome.Bytes, expected.Bytes);
    EXPECT_TRUE(outcome.Screen == expected.Screen);
    EXPECT_TRUE(outcome.Final == expected.Final);
}

TEST(MachineStateRefusalTest, NoSaveOrRestoreAwayFromTheRetraceWait) {
    test::RewindHost host;
    Machine pc(host);
    MachineState state;
    EXPECT_FALSE(pc.WaitingForRetrace());
    EXPECT_FALSE(pc.SaveState(state, {}));
    EXPECT_EQ(state.Screen.BlockSize(), 0u);
    // A halt's wait and a wait for the retrace to end are not the moment either.
    int waits = 0;
    host.OnWait = [&](Machine& m) {
        ++waits;
        EXPECT_FALSE(m.WaitingForRetrace());
        EXPECT_FALSE(m.SaveState(state, {}));
    };
    pc.WaitForInterrupt();
    while ((pc.In(0x3DA) & 0x08) == 0) pc.WaitForInterrupt();
    while ((pc.In(0x3DA) & 0x08) != 0) {
    }
    EXPECT_GT(waits, 0);
}

TEST(MachineStateRefusalTest, ARestoreAtAnotherTimeChangesNothing) {
    test::RewindHost host;
    Machine pc(host);
    MachineState first;
    MachineState later;
    int waits = 0;
    host.OnWait = [&](Machine& m) {
        if (!m.WaitingForRetrace()) return;
        if (++waits == 1) {
            ASSERT_TRUE(m.SaveState(first, {}));
        } else if (waits == 3) {
            ASSERT_TRUE(m.SaveState(later, {}));
            // The host did not set its clock back.
            EXPECT_FALSE(m.RestoreState(first, {}));
            MachineState now;
            ASSERT_TRUE(m.SaveState(now, {}));
            EXPECT_TRUE(now == later);
            EXPECT_FALSE(m.RestoreState(MachineState{}, {}));
        }
    };
    for (int frame = 0; frame < 3; ++frame) {
        while ((pc.In(0x3DA) & 0x08) != 0) {
        }
        while ((pc.In(0x3DA) & 0x08) == 0) {
        }
    }
    EXPECT_GE(waits, 3);
}

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t fill = 0) { return std::vector<std::uint8_t>(n, fill); }

struct DeltaCase {
    std::string Name;
    std::vector<std::uint8_t> Block;
    std::vector<std::uint8_t> Reference;
    std::size_t Held;  // 8 bytes a run of differing pieces, and the pieces
};

std::vector<DeltaCase> DeltaCases() {
    std::vector<DeltaCase> cases;
    cases.push_back({"Equal", Bytes(160, 7), Bytes(160, 7), 0});
    auto ends = Bytes(160, 7);
    ends.front() = 1;
    ends.back() = 1;
    cases.push_back({"FirstAndLastByte", ends, Bytes(160, 7), 2 * 8 + 2 * 16});
    auto neighbours = Bytes(160, 7);
    neighbours[31] = 1;  // the end of piece 1 and the start of piece 2: one run
    neighbours[32] = 1;
    cases.push_back({"NeighbouringPiecesAreOneRun", neighbours, Bytes(160, 7), 8 + 2 * 16});
    auto pastReference = Bytes(100);
    pastReference[99] = 5;  // the reference is zero past its 64 bytes; the last piece is 4 bytes
    cases.push_back({"PastTheReferenceIsZero", pastReference, Bytes(64), 8 + 4});
    auto straddling = Bytes(100);
    std::fill_n(straddling.begin(), 40, 3);
    straddling[44] = 1;  // piece 2 is half reference, half past it
    cases.push_back({"APieceAcrossTheReferencesEnd", straddling, Bytes(40, 3), 8 + 16});
    cases.push_back({"AllDifferent", Bytes(200, 9), Bytes(200, 8), 8 + 200});
    return cases;
}

TEST(ByteDeltaTest, KeepsTheDifferingPiecesAndPutsTheBlockBack) {
    for (const DeltaCase& c : DeltaCases()) {
        SCOPED_TRACE(c.Name);
        ByteDelta delta;
        delta.Take(Bytes(50, 4), c.Reference);  // an earlier, other block: nothing of it stays
        delta.Take(c.Block, c.Reference);
        EXPECT_EQ(delta.BlockSize(), c.Block.size());
        EXPECT_EQ(delta.HeldBytes(), c.Held);
        std::vector<std::uint8_t> back = Bytes(c.Block.size(), 0xAA);
        ASSERT_TRUE(delta.Apply(back, c.Reference));
        EXPECT_EQ(back, c.Block);
    }
}

TEST(ByteDeltaTest, ABlockOfAnotherSizeIsLeftAlone) {
    ByteDelta delta;
    delta.Take(Bytes(64, 1), Bytes(64));
    std::vector<std::uint8_t> other = Bytes(80, 2);
    EXPECT_FALSE(delta.Apply(other, Bytes(64)));
    EXPECT_EQ(other, Bytes(80, 2));
}

}  // namespace
}  // namespace qv
