// SPDX-License-Identifier: GPL-2.0-or-later
// The whole program on the scripted machine, driven by a key script made from
// the fuzz input; a window close follows the last event. Every run ends with
// exit code 0, the timer at its standard rate, both vectors back to the
// machine's own handlers and text mode; and the rules of the game state hold
// in every frame shown in play.
//
// The input is read as events of two bytes: a delay in units of 10 ms, then
// an action: bits 5 to 7 equal to 7 send the next input byte raw from the
// keyboard controller; otherwise bits 0 to 3 choose a key and bit 4 says
// whether it is released. Events stop at 20 virtual seconds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "flow/program.h"
#include "fuzz/fuzz_check.h"
#include "graphics/sheet_decoder.h"
#include "hosts/key_script/key_names.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/machine.h"
#include "reliability/play_invariants.h"

namespace {

using namespace qv;

constexpr MachineTime DelayUnit = Milliseconds(10);
constexpr MachineTime LastEventBy = Seconds(20);
constexpr MachineTime CloseAfterLastEvent = Milliseconds(500);
// A run still going this long after its close has hung.
constexpr MachineTime RunLimit = Seconds(30);

constexpr std::array<PcKey, 16> ScriptKeys{
    Keys::Esc,
    Keys::Space,
    Keys::Enter,
    Keys::Up,
    Keys::Down,
    Keys::Left,
    Keys::Right,
    Keys::A,
    Keys::S,
    Keys::H,
    Keys::J,
    PcKey{0x2A},               // left Shift: no keystroke
    PcKey{0x48},               // keypad 8, the arrow without its prefix
    PcKey{0x1D},               // Ctrl
    PcKey{0x3A},               // Caps Lock
    PcKey{0x45, false, true},  // Pause: its own E1h sequence
};

// Adds the input's events to the script; returns the time of the last one.
MachineTime AddScript(ScriptedHost& host, std::span<const std::uint8_t> input) {
    MachineTime when = 0;
    std::size_t i = 0;
    while (i + 1 < input.size()) {
        const MachineTime next = when + input[i] * DelayUnit;
        const std::uint8_t action = input[i + 1];
        i += 2;
        if (next > LastEventBy) break;
        when = next;
        if ((action >> 5) == 7) {
            host.ByteAt(when, i < input.size() ? input[i++] : 0);
        } else if ((action & 0x10) != 0) {
            host.KeyUpAt(when, ScriptKeys[action & 0x0F]);
        } else {
            host.KeyDownAt(when, ScriptKeys[action & 0x0F]);
        }
    }
    return when;
}

// Every run decodes the same embedded sheet: decoded once, into a fresh
// (zeroed) surface as the game's own, and copied at each start-up.
std::span<const std::uint8_t> DecodedSheet() {
    static const std::vector<std::uint8_t> sheet = [] {
        std::vector<std::uint8_t> surface(SheetSurfaceBytes, 0);
        DecodeSheet(SheetImage(), surface);
        return surface;
    }();
    return sheet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qv::fuzz::Require;
    ScriptedHost host;
    Machine pc(host);
    Game game(pc);
    game.DecodedSheet = DecodedSheet();
    host.CloseAt(AddScript(host, {data, size}) + CloseAfterLastEvent);
    host.StopAt(RunLimit);
    test::PlayWatch watch;
    host.OnShow = [&](const Machine&, MachineTime) { watch.Frame(game); };

    const int exitCode = RunGame(game);
    if (watch.Broken != nullptr) Require(false, watch.Broken);
    Require(exitCode == 0, "the run did not end with exit code 0");
    Require(pc.VideoMode() == TextMode, "the display was left out of text mode");
    Require(pc.TimerDivisor() == 0, "the timer was left at the game's rate");
    Require(pc.GetVector(TimerVector) == pc.BiosTimerHandler(), "the timer vector was not restored");
    Require(pc.GetVector(KeyboardVector) == pc.BiosKeyboardHandler(), "the keyboard vector was not restored");
    return 0;
}
