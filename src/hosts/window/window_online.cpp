// The window host's side of online play: the machine runs on the match's
// clock, the player's keys go to the match (either key set drives this
// side's car), and the window's title says who plays with whom and the round
// trip. The game's picture is never drawn over.

#include <thread>

#include "hosts/window/stop_signals.h"
#include "hosts/window/window_host.h"

namespace qv {
namespace {

// The event queue is slept on in steps no longer than this, so the network
// is looked at often enough while the machine waits.
constexpr std::uint32_t NetworkStepMs = 4;
constexpr MachineTime TitleInterval = Seconds(1);

}  // namespace

void WindowHost::PlayOnline(net::LockstepClock& clock, std::string who) {
    Online = &clock;
    OnlineWho = std::move(who);
    ShowOnlineTitle();
}

void WindowHost::SetTitle(const std::string& title) { Screen->SetTitle(title.c_str()); }

std::optional<int> WindowHost::KeepAlive() {
    if (const int code = StopSignalExitCode(); code != 0) return code;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) return 0;
        if (event.type == SDL_WINDOWEVENT) Screen->RedrawAll();
    }
    if (Screen->HasWork()) Screen->Present(Milliseconds(5));
    return std::nullopt;
}

void WindowHost::ShowOnlineTitle() {
    TitleShownAt = Online->Wall();
    net::Session& link = Online->Link();
    SetTitle("QUINDRAVOLEX - " + OnlineWho + " with " + link.PeerName() + " - round trip " +
             std::to_string(link.RoundTripMs()) + " ms");
}

void WindowHost::WaitOnline(Machine& machine, MachineTime deadline) {
    Online->TakeTick(machine);
    PresentIfRoom(deadline);
    for (;;) {
        if (StopSignalExitCode() != 0 || Closed) break;
        if (Online->Link().Ended()) {
            machine.RequestAbnormalEnd(Online->Link().ExitCode());
            return;
        }
        Online->Service(0);
        const auto wake = Online->WakeAt(deadline);
        if (!wake) {
            // The peer holds the clock back: the picture stays as it is,
            // the window and the keys stay alive.
            TakeEvents(machine);
            Online->WaitForPeer(NetworkStepMs);
            continue;
        }
        const MachineTime left = *wake - Online->Wall();
        if (left <= 0) break;
        if (left < Milliseconds(2)) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(left));
            break;
        }
        SDL_Event event;
        const auto step = std::min<MachineTime>(left / Milliseconds(1) - 1, NetworkStepMs);
        if (SDL_WaitEventTimeout(&event, static_cast<int>(step)) != 0) HandleEvent(machine, event);
    }
    Online->Arrive(machine, deadline);
    TakeEvents(machine);
    if (Online->Wall() - TitleShownAt >= TitleInterval) ShowOnlineTitle();
    if (const int code = StopSignalExitCode(); code != 0) machine.RequestAbnormalEnd(code);
}

void WindowHost::SendOnline(KeySource source, PcKey key, bool down) {
    const auto own = net::OwnKey(Online->Link().Local(), key);
    if (!own) return;
    if (down ? Keys.Press(source, *own) : Keys.Release(source, *own)) Online->Press(Online->Wall(), down, *own);
}

}  // namespace qv
