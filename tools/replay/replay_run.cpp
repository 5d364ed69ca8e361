#include "tools/replay/replay_run.h"

#include "flow/program.h"
#include "hosts/scripted/scripted_host.h"
#include "tools/replay/screen_capture.h"
#include "tools/replay/screen_png.h"
#include "tools/replay/trace_writer.h"

namespace qv::replay {
namespace {

MachineTime StopTime(const KeyScript& script, const ReplayOptions& options) {
    if (options.Until) return *options.Until;
    return (script.Events.empty() ? 0 : script.Events.back().When) + IdleLimit;
}

}  // namespace

ReplayResult RunReplay(const KeyScript& script, const ReplayOptions& options, std::ostream* trace) {
    ScriptedHost host(script.Events);
    host.StopAt(StopTime(script, options));
    Machine pc(host, MachineSettings{.StartTime = script.Start.value_or(TimeOfDay{})});
    Game game(pc);
    ScreenCapture capture(options.Pngs);

    // Every frame shown in mode 13h counts, the black one of the mode set
    // included: it is what the player sees until the title appears.
    std::uint64_t frames = 0;
    host.OnShow = [&](const Machine& machine, MachineTime when) {
        if (machine.VideoMode() != GraphicsMode) return;
        if (trace != nullptr) *trace << FrameLine(game, frames, when) << '\n';
        ++frames;
        capture.Shown(machine.Screen(), machine.Dac(), when);
    };

    ReplayResult result;
    result.ExitCode = RunGame(game);
    host.OnShow = nullptr;
    capture.Finish();

    if (trace != nullptr) {
        *trace << EndLine(EndOfRun(pc, result.ExitCode)) << '\n';
        trace->flush();
        if (!*trace) result.Problems.push_back("cannot write the trace");
    }
    for (const CapturedScreen& screen : capture.Screens()) {
        const std::string& path = screen.Request.Path;
        if (!screen.Captured)
            result.Problems.push_back(path + ": no graphics frame was shown by " + MillisecondsText(screen.Request.When) + " ms");
        else if (!WriteScreenPng(path, screen.Screen, screen.Dac, options.Scale))
            result.Problems.push_back(path + ": cannot write the PNG");
    }
    return result;
}

}  // namespace qv::replay
