// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/net/online_clock.h"

#include "hosts/net/lockstep_clock.h"
#include "hosts/net/rollback_clock.h"

namespace qv::net {

std::unique_ptr<OnlineClock> MakeOnlineClock(Session& session, bool paced, WallSource wall, MachineTime longestSleep) {
    if (session.Clock() == MatchClock::Rollback)
        return std::make_unique<RollbackClock>(session, paced, std::move(wall), longestSleep);
    return std::make_unique<LockstepClock>(session, paced, std::move(wall), longestSleep);
}

}  // namespace qv::net
