#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window's measurement (measure.sh) during an online match over a faulty
# link (tests/hosts/net/faulty_link.sh): by default 25 ms +- 5 ms each way and
# 2 % of the UDP packets dropped, or LINK_DELAY and LINK_LOSS. As root.
#
#   bench/hosts/window/online_link.sh [BUILD_DIR] [SECONDS] [--lockstep] [OPTION]...
set -euo pipefail
link_delay=${LINK_DELAY:-25+5} link_loss=${LINK_LOSS:-2}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../../tests/hosts/net/faulty_link.sh"
build=${1:-build} seconds=${2:-65}
shift $(($# < 2 ? $# : 2))
"$here/measure.sh" "$build" "$seconds" --online --netns "$a:$b" "$@"
