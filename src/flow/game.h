#pragma once
// The game's whole context: the machine it runs on, the shared state, the key
// table and the handlers it replaced. The interrupt handlers reach it through
// their vector's context.

#include "flow/game_state.h"
#include "input/key_table.h"
#include "platform/machine.h"

namespace qv {

// Where the program is in its run; tools and tests read it.
enum class Stage { Starting, Title, Preparing, Playing, Result, SecondKey, Restoring, Ended };

struct Game {
    explicit Game(Machine& pc) : Pc(pc) {}
    Machine& Pc;
    GameState State;
    KeyTable Keys{};
    InterruptHandler PreviousTimerHandler;
    InterruptHandler PreviousKeyboardHandler;
    Stage Progress = Stage::Starting;
};

}  // namespace qv
