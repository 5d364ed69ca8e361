// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// When a key event happened. SDL stamps its events when it takes them from
// the display's connection, which after a stop or a stall of the program is
// long after the player pressed; the X server stamps each key event when it
// makes it. Those stamps, on the server's own millisecond clock, are brought
// to the window's wall clock by the smallest difference seen between the
// two, which is the one of an event taken at once.

#include <cstdint>
#include <optional>

#include "platform/machine_types.h"

struct SDL_SysWMmsg;

namespace qv {

class KeyMoments {
public:
    // A message of the display SDL took at wall time `now`; a key event's
    // stamp is kept for the key event SDL makes of it, which comes next.
    void Seen(const SDL_SysWMmsg& message, MachineTime now);
    // The wall moment the key event now handed over happened: its server
    // stamp, or `now` when it had none.
    MachineTime Happened(MachineTime now);

private:
    std::optional<std::uint32_t> LastStamp;  // the server's, in milliseconds
    std::int64_t ServerMs = 0;               // the same, counted on past its wrap
    std::optional<MachineTime> Offset;       // wall time minus server time
    std::optional<MachineTime> Pending;      // the next key event's moment
};

}  // namespace qv
