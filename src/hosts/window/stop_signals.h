#pragma once
// SIGINT and SIGTERM end the program the way a closed window does: through
// the game's restore procedure, with the shell's codes 130 and 143.

namespace qv {

void InstallStopSignals();
// The exit code a stop signal asked for, or 0 if none arrived.
int StopSignalExitCode();
void ClearStopSignal();

}  // namespace qv
