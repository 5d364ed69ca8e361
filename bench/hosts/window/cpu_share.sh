# SPDX-License-Identifier: GPL-2.0-or-later
# The CPU a process takes, for the window's measuring scripts, sourced by
# them: `cpu_seconds PID`, its CPU seconds (all threads) so far, and
# `cpu_share PID SECONDS`, its CPU seconds per wall second over the next
# SECONDS.
cpu_hz=$(getconf CLK_TCK)
cpu_seconds() {
    awk -v hz="$cpu_hz" '{ sub(/.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"
}
cpu_share() {
    local pid=$1 seconds=$2 c0 c1 t0 t1
    c0=$(cpu_seconds "$pid"); t0=$(date +%s.%N)
    sleep "$seconds"
    c1=$(cpu_seconds "$pid"); t1=$(date +%s.%N)
    awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.4f", (c1 - c0) / (t1 - t0) }'
}
