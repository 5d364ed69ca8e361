// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/key_moments.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

namespace qv {

void KeyMoments::Seen(const SDL_SysWMmsg& message, MachineTime now) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (message.subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message.msg.x11.event;
    if (event.type != KeyPress && event.type != KeyRelease) return;
    // The server's clock is 32 bits of milliseconds: it wraps every 49 days.
    const auto stamp = static_cast<std::uint32_t>(event.xkey.time);
    ServerMs += LastStamp ? static_cast<std::int32_t>(stamp - *LastStamp) : stamp;
    LastStamp = stamp;
    const MachineTime server = ServerMs * Milliseconds(1);
    Offset = std::min(Offset.value_or(now - server), now - server);
    Pending = server + *Offset;
#else
    static_cast<void>(message);
    static_cast<void>(now);
#endif
}

MachineTime KeyMoments::Happened(MachineTime now) {
    const MachineTime happened = std::min(Pending.value_or(now), now);
    Pending.reset();
    return happened;
}

}  // namespace qv
