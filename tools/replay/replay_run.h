// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One replay: the whole program on a scripted machine, fed by a key script,
// with its frames traced and screens captured.

#include <string>
#include <vector>

#include "hosts/key_script/key_script.h"
#include "tools/replay/output_file.h"
#include "tools/replay/replay_options.h"

namespace qv::replay {

// Without --until, a program still running this long after the script's last
// event is stopped.
inline constexpr MachineTime IdleLimit = Seconds(600);

struct ReplayResult {
    int ExitCode = 0;                   // the program's own, or ExitTimeLimit
    std::vector<std::string> Problems;  // outputs that could not be written
};

// Writes the trace to `trace` if given (and commits it) and the requested PNGs.
ReplayResult RunReplay(KeyScript script, const ReplayOptions& options, OutputFile* trace);

}  // namespace qv::replay
