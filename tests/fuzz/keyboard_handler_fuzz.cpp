// Any byte sequence from the keyboard controller, each byte one keyboard
// interrupt into the game's handler chained to the machine's own. After byte
// b only flag b & 7Fh may change: to 1 for a make code, to 0 for a break code;
// and the type-ahead buffer never holds more than one keystroke.

#include <cstddef>
#include <cstdint>

#include "flow/game.h"
#include "fuzz/fuzz_check.h"
#include "input/keyboard_handler.h"
#include "platform/machine.h"
#include "hosts/scripted/scripted_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qv::fuzz::Require;
    qv::ScriptedHost host;
    qv::Machine pc(host);
    qv::Game game(pc);
    game.PreviousKeyboardHandler = pc.GetVector(qv::KeyboardVector);
    pc.SetVector(qv::KeyboardVector, {&qv::KeyboardHandler, &game});

    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        const qv::KeyTable before = game.Keys;
        const std::uint64_t served = pc.InterruptsServed(qv::KeyboardVector);
        pc.KeyboardByte(byte, pc.Now());
        pc.StartPlatform();  // any call into the machine serves the interrupt that is due
        Require(pc.InterruptsServed(qv::KeyboardVector) == served + 1, "the byte was not delivered once");

        const std::size_t flag = byte & 0x7F;
        Require(game.Keys[flag] == ((byte & 0x80) == 0 ? 1 : 0), "the byte's flag does not follow make and break");
        for (std::size_t k = 0; k < game.Keys.size(); ++k)
            Require(k == flag || game.Keys[k] == before[k], "a flag of another code changed");
        Require(pc.TypeAheadCount() <= 1, "more than one keystroke waits in the type-ahead buffer");
    }
    return 0;
}
