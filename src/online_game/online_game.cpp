// SPDX-License-Identifier: GPL-2.0-or-later
#include "online_game/online_game.h"

#include "flow/match_digests.h"
#include "flow/program.h"
#include "trace/trace_writer.h"

namespace qv {

OnlineGame::OnlineGame(Game& game, net::OnlineClock& clock)
    : Clock(clock), Slots(std::make_unique<std::array<MatchState, net::RewindSlots>>()) {
    auto& slots = *Slots;
    clock.Rewind = {
        .InPlay = [&game] { return game.Progress == Stage::Playing; },
        .AtRestorePoint = [&game] { return AtMatchRestorePoint(game); },
        .PlayMayEnd = [&game] { return FrameLoopEnds(game); },
        .Save = [&game, &slots](std::size_t slot) { return slot < slots.size() && SaveMatch(game, slots[slot]); },
        .Restore = [&game, &slots](std::size_t slot) { return slot < slots.size() && RestoreMatch(game, slots[slot]); },
    };
    clock.Digest = [&game] { return StateDigest(game); };
    clock.FrameText = [&game](std::uint64_t frame, MachineTime when) { return trace::FrameLine(game, frame, when); };
}

OnlineGame::~OnlineGame() {
    Clock.Rewind = {};
    Clock.Digest = nullptr;
    Clock.FrameText = nullptr;
}

}  // namespace qv
