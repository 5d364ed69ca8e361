// SPDX-License-Identifier: GPL-2.0-or-later
#include "flow/match_state.h"

#include <algorithm>

namespace qv {
namespace {

template <std::size_t N>
void CopyOut(std::span<const std::uint8_t> block, std::array<std::uint8_t, N>& into) {
    std::copy_n(block.begin(), std::min(N, block.size()), into.begin());
}

template <std::size_t N>
void CopyIn(const std::array<std::uint8_t, N>& from, std::span<std::uint8_t> block) {
    std::copy_n(from.begin(), std::min(N, block.size()), block.begin());
}

}  // namespace

bool AtMatchRestorePoint(const Game& game) { return game.Progress == Stage::Playing && game.Pc.WaitingForRetrace(); }

bool SaveMatch(const Game& game, MatchState& into) {
    if (!AtMatchRestorePoint(game)) return false;
    const GameState& state = game.State;
    for (std::size_t i = 0; i < 2; ++i) {
        const PlayerCar& car = state.Players[i];
        SavedCar& saved = into.Cars[i];
        saved.X = car.X;
        saved.Y = car.Y;
        saved.Heading = car.Heading;
        saved.DriveForward = car.DriveForward;
        saved.Energy = car.Energy;
        saved.Score = car.Score;
        saved.ScoreText = car.ScoreText;
        CopyOut(car.CarFrame, saved.Frame);
    }
    into.Bonus = state.Bonus;
    into.PendingStep = state.PendingStep;
    into.ContactTag = state.ContactTag;
    into.Keys = game.Keys;
    into.Drawn = game.Drawn;
    CopyOut(state.ItemFrame, into.ItemFrame);
    CopyOut(state.GlyphCell, into.GlyphCell);
    into.BackBuffer.Take(state.BackBuffer, state.ArenaSurface);
    // The screen shows the frame before this one: it differs from the back
    // buffer where the cars moved and the digits changed.
    return game.Pc.SaveState(into.Machine, state.BackBuffer);
}

bool RestoreMatch(Game& game, const MatchState& from) {
    GameState& state = game.State;
    if (!AtMatchRestorePoint(game) || game.Pc.Now() != from.Machine.When ||
        from.BackBuffer.BlockSize() != state.BackBuffer.size())
        return false;
    from.BackBuffer.Apply(state.BackBuffer, state.ArenaSurface);
    if (!game.Pc.RestoreState(from.Machine, state.BackBuffer)) return false;
    for (std::size_t i = 0; i < 2; ++i) {
        PlayerCar& car = state.Players[i];
        const SavedCar& saved = from.Cars[i];
        car.X = saved.X;
        car.Y = saved.Y;
        car.Heading = saved.Heading;
        car.DriveForward = saved.DriveForward;
        car.Energy = saved.Energy;
        car.Score = saved.Score;
        car.ScoreText = saved.ScoreText;
        CopyIn(saved.Frame, car.CarFrame);
    }
    state.Bonus = from.Bonus;
    state.PendingStep = from.PendingStep;
    state.ContactTag = from.ContactTag;
    game.Keys = from.Keys;
    game.Drawn = from.Drawn;
    CopyIn(from.ItemFrame, state.ItemFrame);
    CopyIn(from.GlyphCell, state.GlyphCell);
    return true;
}

std::size_t HeldBytes(const MatchState& state) {
    return sizeof(MatchState) - sizeof(MachineState) - sizeof(ByteDelta) + HeldBytes(state.Machine) +
           state.BackBuffer.HeldBytes();
}

}  // namespace qv
