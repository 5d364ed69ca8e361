// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine clock of a match watched while it is played: the keys are the
// stream's, and machine time never reaches how far the stream is known, so
// every tick played is one the recorded match played too. A stream that is
// late holds the machine still; it plays on once it is known a cushion ahead
// again, so that a stream that comes in bursts plays smoothly, and the wall
// time held is skipped, as a stalled online match skips it. A watch far
// behind the stream (one opened late, or after the stream came in a burst)
// plays at full speed, showing nothing, until it is a cushion behind; from
// there it is paced again.

#include <optional>

#include "hosts/key_script/script_stream.h"
#include "hosts/shared/key_timeline.h"
#include "hosts/shared/machine_clock.h"
#include "hosts/shared/paced_clock.h"

namespace qv {

class StreamClock final : public MachineClock {
public:
    // How far ahead of the machine the stream is known when it plays on.
    static constexpr MachineTime Cushion = Milliseconds(500);
    // Further behind than this, the watch catches up.
    static constexpr MachineTime FarBehind = Seconds(3);

    // Machine time 0 falls once the stream is first known a cushion ahead;
    // a host sleeps no longer than `longestSleep` at a time, so the stream
    // is read on time.
    StreamClock(ScriptStream& stream, WallSource wall, MachineTime longestSleep)
        : Stream(stream), Wall(std::move(wall)), Step(longestSleep), Pace(Wall()) {}

    MachineTime Now() const override { return Pace.Now(); }
    MachineTime WallNow() const override { return Wall(); }
    // Catching up, every machine time is due at once.
    MachineTime WallAt(MachineTime when) const override { return Behind ? Wall() : Pace.WallAt(when); }
    // Catching up: the host shows nothing, and sleeps not.
    bool Replaying() const override { return Behind; }
    bool CatchingUp() const override { return Behind; }
    // The players only watch: a close alone is taken, and ends the watch
    // even while the stream is late.
    bool Press(const ScriptEvent& event, MachineTime happened) override;
    // Reads what came, then says where a wait for `deadline` may end; none
    // while the stream is late.
    std::optional<MachineTime> End(MachineTime deadline) override;
    void WaitHeld(std::uint32_t waitMs) override;
    void Arrive(Machine& machine, MachineTime end) override;
    // A bad stream ends the run (the stream's Problem says why).
    std::optional<int> Ended() const override;
    std::optional<MachineTime> LongestSleep() const override { return Step; }

    // The machine waits for the stream now, and whether it played before.
    bool Late() const { return Held; }
    bool Begun() const { return Started; }
    // The stream closed without its end line: the machine time it is known
    // to, where the watch stops.
    std::optional<MachineTime> CutAt() const;

private:
    // The stream is read, its events taken into the timeline.
    void Take(std::uint32_t waitMs);
    // Whether the whole stream is read, or the close makes the rest moot.
    bool Over() const;
    void PlayOn();
    // Starts or ends catching up, by how far behind the stream the machine is.
    void Pursue();

    ScriptStream& Stream;
    WallSource Wall;
    MachineTime Step;
    PacedClock Pace;
    KeyTimeline Timeline;
    bool Held = true;
    bool Started = false;
    bool CloseAsked = false;
    bool Behind = false;  // far behind the stream: catching up
};

}  // namespace qv
