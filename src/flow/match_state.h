// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A saved match: the machine (platform/machine_state.h) and the game's
// records, to put a match back where it was and play it on from there.
//
// The records are copied as plain values; the blocks the game draws in are
// copied by content, never by address: the two car frames, the item frame and
// the glyph cell whole, the back buffer as its difference from the arena
// surface, the scoreboard band below it as its difference from black. Left
// out is what play never changes: the arena and sheet surfaces, the palette,
// the car tags, the handlers the game replaced, the stage (always play).
//
// A match can be saved and restored only at its frame loop's wait for the
// retrace (AtMatchRestorePoint), where the machine's state is all there is
// (see machine_state.h): the frame loop is then in its present call, with the
// frame drawn and nothing on the stack that the frame after it reads. A
// restore puts back a state saved earlier in the same match, with the
// surfaces it left out as they were.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/byte_delta.h"
#include "platform/machine_state.h"
#include "records/game.h"

namespace qv {

struct SavedCar {
    std::uint16_t X = 0;
    std::uint16_t Y = 0;
    std::uint8_t Heading = 0;
    std::uint8_t DriveForward = 0;
    std::uint8_t Energy = 0;
    std::uint16_t Score = 0;
    ShortText ScoreText;
    std::array<std::uint8_t, CarFrameBytes> Frame{};
    friend bool operator==(const SavedCar&, const SavedCar&) = default;
};

struct MatchState {
    MachineState Machine;
    std::array<SavedCar, 2> Cars{};
    BonusItem Bonus;
    Step PendingStep;
    std::uint8_t ContactTag = 0;
    KeyTable Keys{};
    std::array<DrawnCar, 2> Drawn{};
    std::array<std::uint8_t, ItemFrameBytes> ItemFrame{};
    std::array<std::uint8_t, GlyphCellBytes> GlyphCell{};
    ByteDelta BackBuffer;
    friend bool operator==(const MatchState&, const MatchState&) = default;
};

// Whether the match can be saved or restored now: in play, at the frame
// loop's wait for the retrace. Only a host sees it true, in WaitUntil.
bool AtMatchRestorePoint(const Game& game);
// Both false, doing nothing, away from that point; a restore also when the
// host's clock does not stand at the saved time (it sets it back first).
bool SaveMatch(const Game& game, MatchState& into);
bool RestoreMatch(Game& game, const MatchState& from);

// The bytes a save holds: its fixed part and the kept pieces of the screen
// and the back buffer.
std::size_t HeldBytes(const MatchState& state);

}  // namespace qv
