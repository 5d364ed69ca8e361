#include "hosts/window/stop_signals.h"

#include <csignal>

namespace qv {
namespace {

// The one flag a signal handler may set; everything else reads it.
volatile std::sig_atomic_t StopCode = 0;

void OnStopSignal(int signal) {
    if (StopCode == 0) StopCode = signal == SIGINT ? 130 : 143;
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignalExitCode() {
    return StopCode;
}

void ClearStopSignal() {
    StopCode = 0;
}

}  // namespace qv
