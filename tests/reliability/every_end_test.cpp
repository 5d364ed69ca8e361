// SPDX-License-Identifier: GPL-2.0-or-later
// Every way the program can end, from every stage in which that way is
// possible: Esc or a used-up energy in play, the window closed, SIGINT and
// SIGTERM in each stage, memory running out at each allocation of start-up.
// Afterwards the exit code is the end's own, the display is in text mode, the
// timer runs at its standard rate and both vectors hold the machine's own
// handlers again.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "flow/program.h"
#include "hosts/key_script/key_names.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/machine.h"
#include "records/game_state.h"

namespace qv {
namespace {

constexpr int WindowClosedCode = 0;  // what the window host passes on a close
constexpr int InterruptCode = 130;   // SIGINT
constexpr int TerminateCode = 143;   // SIGTERM

constexpr std::array<Stage, 7> RunningStages{Stage::Starting, Stage::Title,     Stage::Preparing, Stage::Playing,
                                             Stage::Result,   Stage::SecondKey, Stage::Restoring};

const char* StageName(Stage stage) {
    constexpr std::array<const char*, 8> names{"starting", "title",      "preparing", "playing",
                                               "result",   "second key", "restoring", "ended"};
    return names[static_cast<std::size_t>(stage)];
}

// A scripted host that asks for an abnormal end, as a closed window or a
// signal does, at the chosen machine call made while the game is in a stage.
// It counts a change at every poll, so the machine polls it at every call,
// also in the stages that never wait.
class EndingHost : public ScriptedHost {
public:
    const Game* Watched = nullptr;
    std::optional<Stage> Target;  // none: no abnormal end
    int PollNumber = 1;           // which call in the stage, from 1
    int Code = 0;
    bool Requested = false;

    MachineTime Poll(Machine& machine) override {
        NoteChange();
        if (!Requested && Watched != nullptr && Watched->Progress == Target && --PollNumber == 0) {
            Requested = true;
            machine.RequestAbnormalEnd(Code);
        }
        return ScriptedHost::Poll(machine);
    }
};

struct EndRun {
    explicit EndRun(MachineSettings settings = {}) : Pc(Host, settings), G(Pc) { Host.Watched = &G; }
    EndingHost Host;
    Machine Pc;
    Game G;
    int Run() {
        Host.StopAt(Seconds(60));  // a run that hangs ends with its own code
        return RunGame(G);
    }
};

// Space leaves the title, Esc ends play and its keystroke the result screen's
// read, the first A the second read.
void ScriptEscMatch(ScriptedHost& host) {
    host.TapAt(Milliseconds(200), Keys::Space);
    host.TapAt(Milliseconds(1000), Keys::Esc);
    host.TapAt(Milliseconds(2000), Keys::A);
    host.TapAt(Milliseconds(3000), Keys::A);
}

// Car 1 turns right and drives into the barrier of the bottom row until its
// energy is used up; the held arrow's keystroke ends both reads.
void ScriptEnergyOut(ScriptedHost& host) {
    host.TapAt(Milliseconds(200), Keys::Space);
    host.KeyDownAt(Milliseconds(1000), Keys::Right);
    host.KeyUpAt(Milliseconds(1190), Keys::Right);
    host.KeyDownAt(Milliseconds(1500), Keys::Up);
}

void ExpectMachineRestored(EndRun& run, const std::string& name) {
    EXPECT_EQ(run.Pc.VideoMode(), TextMode) << name;
    EXPECT_EQ(run.Pc.TimerDivisor(), 0) << name;
    EXPECT_EQ(run.Pc.GetVector(TimerVector), run.Pc.BiosTimerHandler()) << name;
    EXPECT_EQ(run.Pc.GetVector(KeyboardVector), run.Pc.BiosKeyboardHandler()) << name;
}

TEST(EveryEndTest, EscAndAUsedUpEnergyEndPlayNormally) {
    struct Case {
        const char* Name;
        void (*Script)(ScriptedHost&);
        bool EnergyOut;
    };
    for (const Case& c :
         {Case{"Esc in play", &ScriptEscMatch, false}, Case{"energy out in play", &ScriptEnergyOut, true}}) {
        EndRun run;
        c.Script(run.Host);
        EXPECT_EQ(run.Run(), 0) << c.Name;
        EXPECT_EQ(run.G.Progress, Stage::Ended) << c.Name;
        const auto& players = run.G.State.Players;
        EXPECT_EQ(players[0].Energy == 0 || players[1].Energy == 0, c.EnergyOut) << c.Name;
        ExpectMachineRestored(run, c.Name);
        EXPECT_EQ(run.Pc.BlocksInUse(), 0u) << c.Name;
    }
}

TEST(EveryEndTest, AClosedWindowOrASignalInAnyStageEndsWithItsCodeAndRestores) {
    struct Way {
        const char* Name;
        int Code;
    };
    for (const Way way :
         {Way{"window closed", WindowClosedCode}, Way{"SIGINT", InterruptCode}, Way{"SIGTERM", TerminateCode}}) {
        for (const Stage stage : RunningStages) {
            const std::string name = std::string(way.Name) + " while " + StageName(stage);
            EndRun run;
            ScriptEscMatch(run.Host);
            run.Host.Target = stage;
            run.Host.Code = way.Code;
            EXPECT_EQ(run.Run(), way.Code) << name;
            EXPECT_TRUE(run.Host.Requested) << name;
            EXPECT_EQ(run.G.Progress, stage) << name << ": the end came in another stage";
            ExpectMachineRestored(run, name);
        }
    }
}

// The takeover of the timer and the vectors in start-up, and their giving
// back in shutdown, span several machine calls; an end at any of them must
// leave nothing of the game's behind.
TEST(EveryEndTest, ASignalAtAnyMachineCallOfStartUpOrShutdownRestores) {
    for (const Stage stage : {Stage::Starting, Stage::Restoring}) {
        int calls = 0;
        for (int n = 1;; ++n) {
            EndRun run;
            ScriptEscMatch(run.Host);
            run.Host.Target = stage;
            run.Host.PollNumber = n;
            run.Host.Code = TerminateCode;
            const int code = run.Run();
            if (!run.Host.Requested) break;  // the stage has fewer calls
            const std::string name = std::string("SIGTERM at call ") + std::to_string(n) + " while " + StageName(stage);
            ASSERT_EQ(code, TerminateCode) << name;
            ExpectMachineRestored(run, name);
            if (::testing::Test::HasFailure()) return;  // one broken call is enough to read
            calls = n;
        }
        EXPECT_GT(calls, 0) << StageName(stage) << ": no call was reached";
    }
}

TEST(EveryEndTest, MemoryRunningOutAtAnyAllocationEndsWith203BeforeTheTimerIsTouched) {
    constexpr std::array<std::size_t, 7> blocks{BackBufferBytes, ArenaSurfaceBytes, SheetSurfaceBytes, CarFrameBytes,
                                                CarFrameBytes,   ItemFrameBytes,    GlyphCellBytes};
    std::size_t obtained = 0;
    for (std::size_t failing = 0; failing < blocks.size(); ++failing) {
        const std::string name = "allocation " + std::to_string(failing + 1) + " fails";
        EndRun run(MachineSettings{.MemoryBudget = obtained + blocks[failing] - 1});
        run.Host.RecordPorts = true;
        ScriptEscMatch(run.Host);
        EXPECT_EQ(run.Run(), ExitOutOfMemory) << name;
        EXPECT_EQ(run.G.Progress, Stage::Starting) << name;
        EXPECT_EQ(run.Pc.BlocksInUse(), failing) << name;
        bool timerWritten = false;
        for (const PortWrite& w : run.Host.PortLog()) timerWritten = timerWritten || w.Port == 0x40 || w.Port == 0x43;
        EXPECT_FALSE(timerWritten) << name;
        ExpectMachineRestored(run, name);
        obtained += blocks[failing];
    }
}

}  // namespace
}  // namespace qv
