#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# ./web's command line and the server it starts, without a browser build: bad
# ports are refused in one line before anything is built; the server serves
# only the page's own files, says where once, refuses a busy port in one
# line, listens with a backlog of 512 and logs requests only when asked.
#   serve_test.sh
set -uo pipefail
cd "$(dirname "$0")/../../.."
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-serve-test.XXXXXX")
server_pid=
holder_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- Bad ports: exit 2 and one line, nothing built --------------------------------
while IFS='|' read -r args message; do
  eval "set -- $args"
  ./web "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [ "$status" -eq 2 ] || fail "./web $args: exit $status, not 2"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "./web $args: not one line: $(cat "$work/err")"
  grep -qF -- "$message" "$work/err" || fail "./web $args: '$(cat "$work/err")' does not say '$message'"
  [ ! -s "$work/out" ] || fail "./web $args printed: $(cat "$work/out")"
done <<'CASES'
--port 0|--port wants a port number from 1 to 65535, not '0'
--port 65536|not '65536'
--port 99999|not '99999'
--port abc|not 'abc'
--port ''|not ''
--port -1|not '-1'
--port=8x|not '8x'
--port|--port needs a port number
--port 1 --port $'\e[2J'|not '?[2J'
--listen nowhere|wants an IP address, not 'nowhere'
--stun http://192.0.2.1|is not a stun: or stuns: address
--turn turn:192.0.2.1|--turn needs the TURN server's shared secret
--turn-secret-file /nonexistent/secret|cannot read the TURN secret file
--origin 'javascript:alert(1)'|--origin wants scheme://host[:port]
--trust-forwarded-for nowhere|wants the proxy's IP address or network, not 'nowhere'
--trust-forwarded-for|--trust-forwarded-for needs a value
--listen|--listen needs a value
--bundle|--bundle needs the folder to write
--bundle=|--bundle needs the folder to write
CASES
echo "ok: bad ports, folders and server options"

# --- The server -------------------------------------------------------------------
page=$work/www
mkdir -p "$page/CMakeFiles" "$page/sub"
for f in index.html page.js page.css quindravolex.js quindravolex.wasm Makefile cmake_install.cmake \
  CMakeFiles/Makefile2 sub/page.js .hidden.js; do
  echo "contents of $f" >"$page/$f"
done

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

start_server() { # extra arguments; sets server_pid and url
  tools/serve-page "$page" "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  url=
  for _ in $(seq 100); do
    url=$(sed -n 's|^QUINDRAVOLEX is at \(http://127\.0\.0\.1:[0-9]*/\) (Ctrl+C stops the server)\.$|\1|p' "$work/server.out")
    [ -n "$url" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "the server printed no address: $(cat "$work/server.out" "$work/server.err")"
  return 1
}
stop_server() { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; server_pid=; }

port=$(free_port)
if start_server --port "$port"; then
  [ "$url" = "http://127.0.0.1:$port/" ] || fail "asked for port $port, serves $url"
  while read -r name code type; do
    [ "$name" = - ] && name=  # the folder itself
    got=$(curl -s -o "$work/body" -w '%{http_code} %{content_type}' "$url$name")
    [ "${got%% *}" = "$code" ] || fail "$url$name: HTTP ${got%% *}, not $code"
    if [ "$code" = 200 ]; then
      [ "${got#* }" = "$type" ] || fail "$url$name: type '${got#* }', not '$type'"
      want=${name:-index.html}
      grep -qx "contents of $want" "$work/body" || fail "$url$name did not give $want"
    fi
  done <<'CASES'
- 200 text/html; charset=utf-8
index.html 200 text/html; charset=utf-8
page.js 200 text/javascript
page.css 200 text/css
quindravolex.js 200 text/javascript
quindravolex.wasm 200 application/wasm
Makefile 404
cmake_install.cmake 404
CMakeFiles/Makefile2 404
CMakeFiles/ 404
sub/page.js 404
.hidden.js 404
..%2Fwww%2Findex.html 404
%2e%2e/index.html 404
missing.js 404
CASES
  # A file changed on disk is served as it is now.
  echo "changed contents of page.js" >"$page/page.js"
  [ "$(curl -s "${url}page.js")" = "changed contents of page.js" ] || fail "a changed page.js was served as it was"
  echo "contents of page.js" >"$page/page.js"
  # The kernel queues as many callers as the server asks for.
  backlog=$(ss -Htln "sport = :$port" | awk '{ print $3 }')
  [ "$backlog" = 512 ] || fail "the listen backlog is '$backlog', not 512"
  # One line, the address, and no log of the requests.
  [ "$(wc -l <"$work/server.out")" -eq 1 ] || fail "the server printed more than its address: $(cat "$work/server.out")"
  [ ! -s "$work/server.err" ] || fail "the server logged without --verbose: $(head -n 3 "$work/server.err")"

  # A busy port: one line, exit 1.
  tools/serve-page "$page" --port "$port" >"$work/busy.out" 2>"$work/busy.err"
  status=$?
  [ "$status" -eq 1 ] || fail "a busy port: exit $status, not 1"
  [ "$(cat "$work/busy.err")" = "./web: port $port is already in use; choose another with --port" ] ||
    fail "a busy port: '$(cat "$work/busy.err")'"
  [ ! -s "$work/busy.out" ] || fail "a busy port printed an address: $(cat "$work/busy.out")"
  stop_server
fi
echo "ok: the page's files only, the address once, a busy port"

# Without --port: a free one; with --verbose: the requests are logged.
if start_server --verbose; then
  curl -s -o /dev/null "${url}page.js"
  sleep 0.2
  grep -q '"GET /page.js HTTP/1.1" 200' "$work/server.err" || fail "--verbose logged no request: $(cat "$work/server.err")"
  stop_server
fi
echo "ok: any free port, --verbose"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "./web's port and server checks passed"
