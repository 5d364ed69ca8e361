#pragma once
// One replay: the whole program on a scripted machine, fed by a key script,
// with its frames traced and screens captured.

#include <ostream>
#include <string>
#include <vector>

#include "hosts/scripted/key_script.h"
#include "tools/replay/replay_options.h"

namespace qv::replay {

// Without --until, a program still running this long after the script's last
// event is stopped.
inline constexpr MachineTime IdleLimit = Seconds(600);

struct ReplayResult {
    int ExitCode = 0;                   // the program's own, or ExitTimeLimit
    std::vector<std::string> Problems;  // outputs that could not be written
};

// Writes the trace to `trace` if given and the requested PNGs.
ReplayResult RunReplay(const KeyScript& script, const ReplayOptions& options, std::ostream* trace);

}  // namespace qv::replay
