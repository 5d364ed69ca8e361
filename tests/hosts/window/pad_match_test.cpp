// SPDX-License-Identifier: GPL-2.0-or-later
// A whole match driven by two virtual pads on the scripted machine: the
// window host's pad code turns the pads' moves into key events, stamped
// with the moment of each move and written down as a key script, as a
// recording would. The script must be the one the same moves give written
// by hand, and the replay tool, replaying it, must show the very frames the
// pads' match showed.

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/key_script/key_names.h"
#include "hosts/key_script/key_script.h"
#include "hosts/shared/held_keys.h"
#include "hosts/window/game_pads.h"
#include "support/game_run.h"
#include "tools/replay/output_file.h"
#include "tools/replay/replay_run.h"
#include "trace/trace_writer.h"
#include "virtual_pads.h"

namespace qv {
namespace {

struct PadMove {
    int Ms;
    enum class Kind { Plug, Unplug, Button, Axis } Type;
    int Pad;
    int Which = 0;
    int Value = 0;
};

constexpr auto Start = SDL_CONTROLLER_BUTTON_START;
constexpr auto Back = SDL_CONTROLLER_BUTTON_BACK;
constexpr auto A = SDL_CONTROLLER_BUTTON_A;
constexpr auto B = SDL_CONTROLLER_BUTTON_B;
constexpr auto DpadLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr auto StickX = SDL_CONTROLLER_AXIS_LEFTX;
constexpr auto RightTrigger = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
using K = PadMove::Kind;

// Two players: Start leaves the title, both drive and turn, player 2's pad
// is pulled out with its trigger held and another pad takes car 2, player
// 2 ends the match with Back, player 1's Start is the result screen's
// second key.
const std::vector<PadMove> Moves{
    {0, K::Plug, 0},
    {0, K::Plug, 1},
    {300, K::Button, 0, Start, 1},
    {400, K::Button, 0, Start, 0},
    {1500, K::Button, 0, A, 1},
    {1500, K::Axis, 1, RightTrigger, 32767},
    {2500, K::Axis, 0, StickX, 30000},
    {2700, K::Axis, 0, StickX, 12000},  // within the stick's hysteresis: still turning
    {2900, K::Axis, 0, StickX, 0},
    {3000, K::Button, 1, DpadLeft, 1},
    {3400, K::Button, 1, DpadLeft, 0},
    {3600, K::Unplug, 1},
    {3800, K::Plug, 2},
    {3900, K::Button, 2, B, 1},
    {4000, K::Button, 0, A, 0},
    {4300, K::Button, 2, B, 0},
    {5000, K::Button, 2, Back, 1},
    {5100, K::Button, 2, Back, 0},
    {6000, K::Button, 0, Start, 1},
    {6100, K::Button, 0, Start, 0},
};

constexpr std::string_view ExpectedScript =
    "300 down space\n"
    "400 up space\n"
    "1500 down up\n"
    "1500 down h\n"
    "2500 down right\n"
    "2900 up right\n"
    "3000 down a\n"
    "3400 up a\n"
    "3600 up h\n"
    "3900 down j\n"
    "4000 up up\n"
    "4300 up j\n"
    "5000 down esc\n"
    "5100 up esc\n"
    "6000 down space\n"
    "6100 up space\n";

std::string NameOf(PcKey key) {
    for (const char* name : {"esc", "space", "up", "down", "left", "right", "a", "s", "h", "j"})
        if (PcKeyByName(name) == key) return name;
    return "unnamed";
}

// What the pads' moves make of the keys: each key event as a script line,
// and the same events in `host`'s timeline.
std::string PlayThePads(ScriptedHost& host) {
    test::VirtualPads virtualPads;
    GamePads pads;
    pads.Start();
    HeldKeys keys;
    std::string script;
    for (const PadMove& move : Moves) {
        switch (move.Type) {
            case K::Plug: virtualPads.Plug(move.Pad); break;
            case K::Unplug: virtualPads.Unplug(move.Pad); break;
            case K::Button:
                virtualPads.Button(move.Pad, static_cast<SDL_GameControllerButton>(move.Which), move.Value != 0);
                break;
            case K::Axis:
                virtualPads.Axis(move.Pad, static_cast<SDL_GameControllerAxis>(move.Which), move.Value);
                break;
        }
        const MachineTime when = Milliseconds(move.Ms);
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            pads.HandleEvent(event, [&](KeySource source, PcKey key, bool down) {
                if (!(down ? keys.Press(source, key) : keys.Release(source, key))) return;
                down ? host.KeyDownAt(when, key) : host.KeyUpAt(when, key);
                script += std::to_string(move.Ms) + (down ? " down " : " up ") + NameOf(key) + "\n";
            });
        }
    }
    return script;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The cars' part of a trace line.
std::string Cars(const std::string& line) {
    const auto from = line.find("\"cars\"");
    return line.substr(from, line.find("\"bonus\"") - from);
}

TEST(PadMatchTest, ReplaysFromTheKeyScriptItsPadsGave) {
    test::GameRun run;
    const std::string script = PlayThePads(run.Host);
    SDL_Quit();
    EXPECT_EQ(script, ExpectedScript);

    // The pads' match, traced frame by frame as the replay tool traces.
    run.Host.StopAt(Seconds(30));
    std::string padTrace;
    std::uint64_t frames = 0;
    run.Host.OnShow = [&](const Machine& machine, MachineTime when) {
        if (machine.VideoMode() == GraphicsMode) padTrace += trace::FrameLine(run.G, frames++, when) + "\n";
    };
    EXPECT_EQ(run.Run(), 0);
    run.Host.OnShow = nullptr;

    const auto parsed = ParseKeyScript(script);
    ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed));
    const std::string tracePath = testing::TempDir() + "pad_match_trace.json";
    std::string error;
    auto traceFile = replay::OutputFile::Open(tracePath, error);
    ASSERT_TRUE(traceFile) << error;
    EXPECT_EQ(replay::RunReplay(std::get<KeyScript>(parsed), {}, &*traceFile).ExitCode, 0);
    std::ifstream replayed(tracePath);
    std::vector<std::string> replayLines = Lines(std::string(std::istreambuf_iterator<char>(replayed), {}));
    ASSERT_FALSE(replayLines.empty());
    replayLines.pop_back();  // how the run ended
    const std::vector<std::string> padLines = Lines(padTrace);
    EXPECT_EQ(padLines, replayLines);

    // And the match was driven: both cars left their places.
    std::vector<std::string> play;
    for (const std::string& line : padLines)
        if (line.find("\"screen\":\"play\"") != std::string::npos) play.push_back(Cars(line));
    ASSERT_GT(play.size(), 100u);
    EXPECT_NE(play.front(), play.back());
    const auto car = [](const std::string& cars, int n) {
        const auto split = cars.find("},{");
        return n == 0 ? cars.substr(0, split) : cars.substr(split);
    };
    EXPECT_NE(car(play.front(), 0), car(play.back(), 0));
    EXPECT_NE(car(play.front(), 1), car(play.back(), 1));
}

}  // namespace
}  // namespace qv
