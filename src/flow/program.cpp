// SPDX-License-Identifier: GPL-2.0-or-later
#include "flow/program.h"

#include <algorithm>

#include "arena/arena_map.h"
#include "arena/bonus_items.h"
#include "arena/scoreboard.h"
#include "flow/result_screen.h"
#include "flow/title_screen.h"
#include "graphics/display_adapter.h"
#include "graphics/sheet_cutting.h"
#include "graphics/sheet_decoder.h"
#include "graphics/sprite_drawing.h"
#include "graphics/surface_words.h"
#include "graphics/text_drawing.h"
#include "input/game_tick.h"
#include "input/keyboard_handler.h"
#include "motion/contact_response.h"

namespace qv {
namespace {

constexpr std::uint16_t BackBufferWords = 32000;
constexpr std::uint16_t ArenaWords = 28160;

void DrawPlayerCar(Game& game, std::uint8_t player) {
    GameState& state = game.State;
    PlayerCar& car = state.Players[player];
    // The cut may let a tick turn the car: the frame shows this heading.
    const std::uint8_t heading = car.Heading;
    CutCarFrame(game.Pc, state.SheetSurface, heading, car.CarFrame);
    game.Drawn[player] = {car.X, car.Y, heading};
    state.ContactTag = DrawCar(car.X, car.Y, car.CarFrame, state.BackBuffer, car.Tag);
}

}  // namespace

void StartUp(Game& game) {
    Machine& pc = game.Pc;
    GameState& state = game.State;
    PlayerCar& p1 = state.Players[0];
    PlayerCar& p2 = state.Players[1];

    pc.StartPlatform();
    pc.ClearTextScreen();
    SetVideoMode(pc, GraphicsMode);

    state.BackBuffer = pc.Allocate(BackBufferBytes);
    state.ArenaSurface = pc.Allocate(ArenaSurfaceBytes);
    state.SheetSurface = pc.Allocate(SheetSurfaceBytes);
    p1.CarFrame = pc.Allocate(CarFrameBytes);
    p2.CarFrame = pc.Allocate(CarFrameBytes);
    state.ItemFrame = pc.Allocate(ItemFrameBytes);
    state.GlyphCell = pc.Allocate(GlyphCellBytes);

    // Installed before the timer is touched: an end between the timer's
    // reprogramming and the last vector's takeover must restore them too.
    pc.SetAbnormalEndHandler({&RestoreMachine, &game});
    SetTickRate(pc, TickRate);
    game.PreviousTimerHandler = pc.GetVector(TimerVector);
    pc.SetVector(TimerVector, {&TickHandler, &game});
    game.PreviousKeyboardHandler = pc.GetVector(KeyboardVector);
    pc.SetVector(KeyboardVector, {&KeyboardHandler, &game});

    FillWords(state.BackBuffer, BackBufferWords);
    FillWords(state.ArenaSurface, ArenaWords);  // leaves the strip right of the tiles black

    LoadPalette(SheetImage(), state.Colours);
    SetPalette(pc, state.Colours);
    // A fresh block is all zeros, as the surface a kept sheet was decoded into.
    if (game.DecodedSheet.size() == state.SheetSurface.size())
        std::copy(game.DecodedSheet.begin(), game.DecodedSheet.end(), state.SheetSurface.begin());
    else
        DecodeSheet(SheetImage(), state.SheetSurface);
    pc.Randomize();

    CutCarFrame(pc, state.SheetSurface, 0, p1.CarFrame);
    CutCarFrame(pc, state.SheetSurface, 0, p2.CarFrame);
    CutItemFrame(pc, state.SheetSurface, state.Bonus.Kind, state.ItemFrame);
    p1.ScoreText.Assign("     ");
    p2.ScoreText.Assign("     ");

    game.Progress = Stage::Title;
    ShowTitle(game);
    game.Progress = Stage::Preparing;

    BuildArena(pc, state.SheetSurface, state.ArenaSurface);
    p2.Heading = 10;
    PlaceBonus(pc, state.Bonus);
    p1.X = 50;
    p1.Y = 150;
    p1.Energy = 128;
    p2.X = 260;
    p2.Y = 10;
    p2.Energy = 128;
    DrawEnergyBars(state);
    // The label text ends in a blank that the count leaves out.
    DrawText(game, 0, 187, "PLAYER 1 ", 8);
    DrawText(game, 160, 187, "PLAYER 2", 8);
}

void RunFrame(Game& game) {
    GameState& state = game.State;
    CopyWords(state.ArenaSurface, state.BackBuffer, ArenaWords);
    DrawScores(game);
    ShowBonus(game);
    DrawPlayerCar(game, 0);
    CheckPickups(game);
    DrawScores(game);  // a pickup's points show in this very frame
    ApplyContact(game, 0);
    state.PendingStep = {};
    // Car 2 is drawn over car 1, so only car 2 can touch the other car.
    DrawPlayerCar(game, 1);
    ApplyContact(game, 1);
    PresentFrame(game.Pc, state.BackBuffer);
}

bool FrameLoopEnds(const Game& game) {
    const auto& players = game.State.Players;
    return game.Keys[ScanCode::Esc] != 0 || players[0].Energy == 0 || players[1].Energy == 0;
}

void ShutDown(Game& game) {
    Machine& pc = game.Pc;
    GameState& state = game.State;
    game.Progress = Stage::Result;
    ShowResult(game);
    game.Progress = Stage::SecondKey;
    pc.ReadKey();
    game.Progress = Stage::Restoring;
    SetVideoMode(pc, TextMode);
    pc.SetVector(TimerVector, game.PreviousTimerHandler);
    pc.SetVector(KeyboardVector, game.PreviousKeyboardHandler);
    RestoreTickRate(game);
    pc.SetAbnormalEndHandler({});

    pc.Free(state.GlyphCell);
    pc.Free(state.ItemFrame);
    pc.Free(state.Players[0].CarFrame);
    pc.Free(state.Players[1].CarFrame);
    pc.Free(state.BackBuffer);
    pc.Free(state.ArenaSurface);
    pc.Free(state.SheetSurface);
}

void GameProgram(Game& game) {
    StartUp(game);
    game.Progress = Stage::Playing;
    do {
        RunFrame(game);
    } while (!FrameLoopEnds(game));
    ShutDown(game);
    game.Progress = Stage::Ended;
    game.Pc.Exit(0);
}

int RunGame(Game& game) {
    return RunProgram([&game] { GameProgram(game); });
}

void RestoreMachine(void* context) {
    Game& game = *static_cast<Game*>(context);
    Machine& pc = game.Pc;
    // An end in the middle of start-up's takeover: a vector not saved yet
    // has not been replaced yet either.
    if (game.PreviousTimerHandler.Routine == nullptr) game.PreviousTimerHandler = pc.GetVector(TimerVector);
    if (game.PreviousKeyboardHandler.Routine == nullptr) game.PreviousKeyboardHandler = pc.GetVector(KeyboardVector);
    SetVideoMode(pc, TextMode);
    pc.SetVector(TimerVector, game.PreviousTimerHandler);
    pc.SetVector(KeyboardVector, game.PreviousKeyboardHandler);
    RestoreTickRate(game);
}

}  // namespace qv
