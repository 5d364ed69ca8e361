// SPDX-License-Identifier: GPL-2.0-or-later
// The page's side of online play: the machine runs on the match's clock,
// the player's keys go to the match (either key set drives this side's car),
// and the recording gets both players' keys as the machine gets them. While
// the other page holds the clock back, machine time stands still and the
// picture stays as it is; a hidden tab still hears and answers its peer. On
// the rollback clock the player's own keys act at once and the picture shows
// the match as guessed, put right when the other page's keys come late.

#include "hosts/net/lockstep.h"
#include "hosts/net/online_clock.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_wire.h"

namespace qv {

void WebHost::PlayOnline(net::OnlineClock& clock) {
    Clock = Online = &clock;
    clock.OnRecorded = [this](const ScriptEvent& event) { RecordLine(event); };
}

// Held back by the other page: a tick's sleep, which an arrival ends.
std::uint32_t WebHost::WhileHeld() {
    Present();
    if (Streamed) SayStream();
    PageNetSleep(static_cast<double>(net::TickPeriod) / 1e6);
    return 0;
}

}  // namespace qv
