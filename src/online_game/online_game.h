// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game joined to the clock of an online match, as the window, the page
// and the netplay tool join them: the rollback clock's saves go into match
// states kept here (flow/match_state.h), it asks the program where it stands
// (in play, at the frame loop's restore point, at a frame that may end
// play), and either clock digests the game after every tick and writes a
// frame's line as the frame trace does.

#include <array>
#include <memory>

#include "flow/match_state.h"
#include "hosts/net/online_clock.h"
#include "records/game.h"

namespace qv {

class OnlineGame {
public:
    // Fills the clock's hooks for `game`; both outlive this.
    OnlineGame(Game& game, net::OnlineClock& clock);
    // The clock asks the game nothing more.
    ~OnlineGame();
    OnlineGame(const OnlineGame&) = delete;
    OnlineGame& operator=(const OnlineGame&) = delete;

private:
    net::OnlineClock& Clock;
    std::unique_ptr<std::array<MatchState, net::RewindSlots>> Slots;
};

}  // namespace qv
