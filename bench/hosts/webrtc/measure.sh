#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window's online play through the page's server on 127.0.0.1: how long
# two windows' meetings take from the start to connected, and the round
# trip of their two data channels (bench/hosts/webrtc/meeting_times.cpp).
# The server serves a stand-in for the page's module, which both sides name
# as the page's build.
#
#   bench/hosts/webrtc/measure.sh BUILD [ROUNDS [TRIPS]]   (BUILD configured with -DQV_WEBRTC=ON -DQV_BENCHMARKS=ON)
set -euo pipefail
build=$1 rounds=${2:-10} trips=${3:-200}
here=$(cd "$(dirname "$0")/../../.." && pwd)
cmake --build "$build" --target qv_bench_webrtc_meeting -j "$("$here/tools/job-count")" >/dev/null
work=$(mktemp -d)
server_pid=
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/site"
echo '<!doctype html><title>QUINDRAVOLEX</title>' >"$work/site/index.html"
head -c 1048576 /dev/urandom >"$work/site/quindravolex.wasm"
"$here/tools/serve-page" "$work/site" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do grep -q ' is at http' "$work/server.out" && break; sleep 0.1; done
url=$(sed -n 's/.* is at \(http:[^ ]*\) .*/\1/p' "$work/server.out")
[ -n "$url" ] || { echo "the page's server did not start: $(cat "$work/server.out")" >&2; exit 1; }
"$build/bench/qv_bench_webrtc_meeting" "$url" "$rounds" "$trips"
