// SPDX-License-Identifier: GPL-2.0-or-later
#include "mid_game.h"

#include "flow/program.h"
#include "hosts/key_script/key_names.h"

namespace qv::bench {

namespace {

bool SameCars(const GameState& a, const GameState& b) {
    for (std::size_t i = 0; i < 2; ++i) {
        const PlayerCar& p = a.Players[i];
        const PlayerCar& q = b.Players[i];
        if (p.X != q.X || p.Y != q.Y || p.Heading != q.Heading || p.Energy != q.Energy || p.Score != q.Score)
            return false;
    }
    return a.Bonus.X == b.Bonus.X && a.Bonus.Y == b.Bonus.Y && a.Bonus.Kind == b.Bonus.Kind;
}

}  // namespace

MidGame::MidGame() : Pc(Host), G(Pc) {
    Host.TapAt(Milliseconds(100), Keys::Space);
    StartUp(G);
    G.Progress = Stage::Playing;

    GameState& s = G.State;
    // Headings off the axes and scores of five digits, as late in a game.
    s.Players[0].Heading = 5;
    s.Players[1].Heading = 17;
    s.Players[0].Score = 12300;
    s.Players[1].Score = 45600;
    // Two passes let the key release and the first ticks go by.
    RunFrame(G);
    RunFrame(G);

    const GameState before = s;
    for (int i = 0; i < 8; ++i) RunFrame(G);
    if (!SameCars(before, s)) Drift = "cars or item changed between passes (contact or pickup)";
}

}  // namespace qv::bench
