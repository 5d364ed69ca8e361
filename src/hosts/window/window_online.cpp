// SPDX-License-Identifier: GPL-2.0-or-later
// The window host's side of online play: the machine runs on the match's
// clock, the player's keys go to the match (either key set drives this
// side's car), a recording gets both players' keys once their place in the
// match is final, and the window's title says who plays with whom and the
// round trip. The game's picture is never drawn over.

#include "hosts/net/online_clock.h"
#include "hosts/window/window_host.h"

namespace qv {

void WindowHost::PlayOnline(net::OnlineClock& clock, std::string who, std::function<std::string()> titleNote) {
    Clock = &clock;
    Online = &clock;
    clock.OnRecorded = [this](const ScriptEvent& event) {
        if (Recorder) Recorder->Write(event);
    };
    net::Session& peer = clock.PeerSession();
    LiveTitle = [&peer, who = std::move(who), note = std::move(titleNote)] {
        return "QUINDRAVOLEX - " + who + " with " + peer.PeerName() + " - round trip " +
               std::to_string(peer.RoundTripMs()) + " ms" + (note ? note() : "");
    };
    TitleShownAt = Wall.Now();
    SetTitle(LiveTitle());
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

}  // namespace qv
