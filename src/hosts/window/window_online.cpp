// SPDX-License-Identifier: GPL-2.0-or-later
// The window host's side of online play: the machine runs on the match's
// clock, the player's keys go to the match (either key set drives this
// side's car), a recording gets both players' keys as the machine gets them,
// and the window's title says who plays with whom and the round trip. The
// game's picture is never drawn over.

#include "hosts/window/window_host.h"

namespace qv {
namespace {

// The event queue is slept on in steps no longer than this, so the network
// is looked at often enough while the machine waits.
constexpr MachineTime NetworkStep = Milliseconds(4);
constexpr MachineTime TitleInterval = Seconds(1);

}  // namespace

void WindowHost::PlayOnline(net::LockstepClock& clock, std::string who) {
    Online = &clock;
    OnlineWho = std::move(who);
    Online->OnDelivered = [this](const ScriptEvent& event) {
        if (Recorder) Recorder->Write(event);
    };
    ShowOnlineTitle();
}

void WindowHost::SetTitle(const std::string& title) { Screen->SetTitle(title.c_str()); }

std::optional<int> WindowHost::KeepAlive() {
    if (const int code = EndAsked(); code != 0) return code;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (const auto code = WaitingEvent(event)) return code;
    }
    if (Screen->HasWork()) Screen->Present(Milliseconds(5));
    return std::nullopt;
}

void WindowHost::ShowOnlineTitle() {
    TitleShownAt = Wall.Now();
    net::Session& peer = Online->PeerSession();
    SetTitle("QUINDRAVOLEX - " + OnlineWho + " with " + peer.PeerName() + " - round trip " +
             std::to_string(peer.RoundTripMs()) + " ms");
}

// As the offline wait, with one more bound: the clock never passes the other
// machine's horizon. While that holds it back, the picture stays as it is
// and the window and the keys stay alive.
void WindowHost::WaitOnline(Machine& machine, MachineTime deadline) {
    Online->TakeTick(machine);
    const MachineTime wallDeadline = Online->WallAt(Online->End(deadline).value_or(Online->Now()));
    PresentIfRoom(wallDeadline);
    StartPadsIfRoom(wallDeadline);
    std::optional<MachineTime> end;
    for (;;) {
        if (const int code = EndAsked(); code != 0) {
            machine.RequestAbnormalEnd(code);
            return;
        }
        if (Closed) {
            machine.RequestAbnormalEnd(0);
            return;
        }
        if (Online->PeerSession().Ended()) {
            machine.RequestAbnormalEnd(Online->PeerSession().ExitCode());
            return;
        }
        Online->Service(0);
        end = Online->End(deadline);
        if (!end) {
            TakeEvents();
            Online->WaitForPeer(static_cast<std::uint32_t>(NetworkStep / Milliseconds(1)));
            continue;
        }
        const MachineTime wallEnd = Online->WallAt(*end);
        const MachineTime left = wallEnd - Wall.Now();
        if (left <= 0) break;
        if (left < Milliseconds(2)) {
            Wall.FinishWait(wallEnd);
            break;
        }
        SDL_Event event;
        const MachineTime sleep = std::min(left - Milliseconds(1), NetworkStep);
        if (SDL_WaitEventTimeout(&event, static_cast<int>(sleep / Milliseconds(1))) != 0) {
            HandleEvent(event);
            TakeEvents();
        }
    }
    Online->Arrive(machine, *end);
    if (Wall.Now() - TitleShownAt >= TitleInterval) ShowOnlineTitle();
}

void WindowHost::EnterOnline(const ScriptEvent& event) {
    switch (event.Type) {
        case ScriptEvent::Kind::KeyDown:
        case ScriptEvent::Kind::KeyUp: Online->Press(event.Type == ScriptEvent::Kind::KeyDown, event.Key); break;
        // A close is this side's alone: the match ends here at once, and the
        // other side hears of it.
        case ScriptEvent::Kind::Close: Closed = true; break;
        case ScriptEvent::Kind::Byte: break;
    }
}

}  // namespace qv
