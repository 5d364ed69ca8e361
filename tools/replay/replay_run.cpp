// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/replay/replay_run.h"

#include <string_view>

#include "flow/program.h"
#include "hosts/key_script/shown_text.h"
#include "hosts/scripted/scripted_host.h"
#include "tools/replay/screen_capture.h"
#include "tools/replay/screen_png.h"
#include "trace/trace_writer.h"

namespace qv::replay {
namespace {

MachineTime StopTime(const KeyScript& script, const ReplayOptions& options) {
    if (options.Until) return *options.Until;
    return (script.Events.empty() ? 0 : script.Events.back().When) + IdleLimit;
}

// Each distinct frame is encoded once, however many requests see it; the
// problems come in the order the PNGs were requested.
void WritePngs(const ScreenCapture& capture, int scale, std::vector<std::string>& problems) {
    const auto& screens = capture.Screens();
    std::vector<std::string> found(screens.size());
    std::vector<std::vector<std::size_t>> byFrame(capture.Frames().size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].Frame)
            byFrame[*screens[i].Frame].push_back(i);
        else
            found[i] = ShownPath(screens[i].Request.Path) + ": no graphics frame was shown by " +
                       qv::trace::MillisecondsText(screens[i].Request.When) + " ms";
    }
    for (std::size_t f = 0; f < byFrame.size(); ++f) {
        const CapturedFrame& frame = capture.Frames()[f];
        const std::vector<std::uint8_t> png = EncodeScreenPng(frame.Screen, frame.Dac, scale);
        const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
        for (const std::size_t i : byFrame[f]) {
            const std::string& path = screens[i].Request.Path;
            std::string error = "the PNG encoder failed";
            if (png.empty() || !WriteWholeFile(path, bytes, error))
                found[i] = ShownPath(path) + ": cannot write the PNG: " + error;
        }
    }
    for (std::string& problem : found)
        if (!problem.empty()) problems.push_back(std::move(problem));
}

}  // namespace

ReplayResult RunReplay(KeyScript script, const ReplayOptions& options, OutputFile* trace) {
    const MachineTime stop = StopTime(script, options);
    ScriptedHost host(std::move(script.Events));
    host.StopAt(stop);
    Machine pc(host, MachineSettings{.StartTime = script.Start.value_or(TimeOfDay{})});
    Game game(pc);
    ScreenCapture capture(options.Pngs);

    // Each output watches the frames only when it was asked for: a trace line
    // formatted for nobody costs a fifth of a replay.
    qv::trace::ShowHook traceFrame;
    if (trace != nullptr)
        traceFrame = qv::trace::TraceFrames(game, [trace](const std::string& line) { trace->Write(line + '\n'); });
    if (traceFrame || !options.Pngs.empty())
        host.OnShow = [&](const Machine& machine, MachineTime when) {
            if (traceFrame) traceFrame(machine, when);
            if (machine.VideoMode() == GraphicsMode) capture.Shown(machine.Screen(), machine.Dac(), when);
        };

    ReplayResult result;
    result.ExitCode = RunGame(game);
    host.OnShow = nullptr;
    capture.Finish();

    if (trace != nullptr) {
        trace->Write(qv::trace::EndLine(qv::trace::EndOfRun(pc, result.ExitCode)) + '\n');
        if (std::string error; !trace->Commit(error))
            result.Problems.push_back(ShownPath(*options.Trace) + ": cannot write the trace: " + error);
    }
    WritePngs(capture, options.Scale, result.Problems);
    return result;
}

}  // namespace qv::replay
