#pragma once
// The game's whole context: the machine it runs on, the shared state, the key
// table and the handlers it replaced. The interrupt handlers reach it through
// their vector's context.

#include "flow/game_state.h"
#include "input/key_table.h"
#include "platform/machine.h"

namespace qv {

struct Game {
    explicit Game(Machine& pc) : Pc(pc) {}
    Machine& Pc;
    GameState State;
    KeyTable Keys{};
    InterruptHandler PreviousTimerHandler;
    InterruptHandler PreviousKeyboardHandler;
};

}  // namespace qv
