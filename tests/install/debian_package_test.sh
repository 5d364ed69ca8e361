#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package from a finished build (under umask 000, which
# must not show in the package), unpacks it into a scratch root and checks it
# as a desktop would use it: the control fields, the files and their
# permissions, the programs' hardening, the desktop entry, the icons, the
# metainfo and the manual pages, and what lintian says of it (no errors);
# runs the replay tool, then starts the
# installed game under an X server of its own, waits for the title screen and
# ends the game with SIGTERM.
#
#   debian_package_test.sh BUILD/CPackConfig.cmake [CPACK]
#
# Validators that are not installed are skipped with a note; the package, its
# files and the run of the game are always checked.
set -euo pipefail

config=${1:?usage: debian_package_test.sh CPackConfig.cmake [cpack]}
cpack=${2:-cpack}
app_id=org.quindravolex.Quindravolex

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "note: $*"; }
have() { command -v "$1" >/dev/null 2>&1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-install-test.XXXXXX")
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- The package --------------------------------------------------------------

# A builder whose umask lets everyone write: the package's folders and files
# still get their usual modes.
if ! (umask 000 && "$cpack" -G DEB --config "$config" -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: expected one .deb, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quindravolex ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 1.0.0 ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  fail "Maintainer is not 'Name <address>': '$(field Maintainer)'"
description=$(field Description)
[ -n "$(head -n 1 <<<"$description")" ] || fail "Description has no summary"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "Description has no long text"
if awk 'length > 80' <<<"$description" | grep -q .; then
  fail "Description has lines over 80 characters"
fi
# The dependencies come from the libraries the game links: SDL2 and the C and
# C++ runtimes must be there, each with a version.
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libsdl2-2.0-0; do
  [[ ", $depends" == *", $library (>= "* ]] || fail "Depends lacks $library (>= ...)"
done
# A game built for online play through the page's server needs GStreamer's
# WebRTC elements and ICE, which it loads as plugins.
if ldd "$(dirname "$1")/src/quindravolex" 2>/dev/null | grep -q libgstwebrtc; then
  for plugin in gstreamer1.0-plugins-bad gstreamer1.0-nice; do
    [[ ", $depends," == *", $plugin,"* ]] || fail "Depends lacks $plugin"
  done
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
# Nothing outside the usual places, nothing that only a build leaves behind.
while IFS= read -r path; do
  case "$path" in
    ./usr/games/quindravolex | ./usr/games/quindravolex-replay | ./usr/share/applications/$app_id.desktop | \
      ./usr/share/metainfo/$app_id.metainfo.xml | \
      ./usr/share/doc/quindravolex/copyright | \
      ./usr/share/icons/hicolor/*x*/apps/$app_id.png | ./usr/share/man/man6/quindravolex.6.gz | \
      ./usr/share/man/man6/quindravolex-replay.6.gz | ./usr/share/doc/quindravolex/changelog.gz | \
      ./usr/share/doc/quindravolex/copyright) ;;
    *) fail "unexpected file in the package: $path" ;;
  esac
done < <(cd "$root" && find . -type f -o -type l)

# Folders 755, programs 755, everything else 644, all owned by root, as
# Debian's policy has them.
while read -r mode owner _ _ _ path; do
  case $path in
    */) want=drwxr-xr-x ;;
    ./usr/games/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
done < <(dpkg-deb -c "$deb")

# The programs are hardened as Debian's own. Control-flow protection marks a
# program only if the C runtime's start files carry the mark too: where they
# do not (Debian 12's), or off x86, it cannot be asked for.
if have hardening-check; then
  cf_protection=--nocfprotection
  start_files=$(${CXX:-c++} -print-file-name=Scrt1.o 2>/dev/null || true)
  if [ "$(dpkg --print-architecture)" = amd64 ] && [ -f "$start_files" ] &&
    readelf -n "$start_files" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
    cf_protection=
  else
    note "the C runtime's start files have no control-flow protection: the programs cannot be marked with it"
  fi
  for program in quindravolex quindravolex-replay; do
    hardening-check $cf_protection "$root/usr/games/$program" || fail "usr/games/$program is not hardened"
  done
else
  note "hardening-check is not installed (devscripts); the programs' hardening is not checked"
fi

# Debian's package checker finds no error; its warnings are shown.
if have lintian; then
  lintian --fail-on error --display-info "$deb" >"$work/lintian.out" 2>&1 || {
    cat "$work/lintian.out" >&2
    fail "lintian finds errors in the package"
  }
  sed 's/^/lintian: /' "$work/lintian.out"
else
  note "lintian is not installed; the package is not checked by it"
fi

# --- The files ----------------------------------------------------------------

binary=$root/usr/games/quindravolex
[ -x "$binary" ] || fail "usr/games/quindravolex is missing or not executable"

desktop=$root/usr/share/applications/$app_id.desktop
if [ -f "$desktop" ]; then
  entry() { sed -n "s/^$1=//p" "$desktop"; }
  [ "$(entry Type)" = Application ] || fail "desktop entry Type is '$(entry Type)'"
  [ "$(entry Exec)" = /usr/games/quindravolex ] || fail "desktop entry Exec is '$(entry Exec)'"
  [ "$(entry Icon)" = "$app_id" ] || fail "desktop entry Icon is '$(entry Icon)'"
  [ "$(entry Terminal)" = false ] || fail "desktop entry does not say Terminal=false"
  grep -Eq "^Categories=(.*;)?Game;" "$desktop" || fail "desktop entry Categories lack Game"
  if have desktop-file-validate; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
  else
    note "desktop-file-validate is not installed (desktop-file-utils); entry not validated"
  fi
else
  fail "usr/share/applications/$app_id.desktop is missing"
fi

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 32 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  if [ ! -f "$icon" ]; then
    fail "icon ${size}x${size} is missing"
    continue
  fi
  [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "icon ${size}x${size} is not a PNG"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "icon ${size}x${size} is $(png_size "$icon") pixels"
  if have convert; then
    # The car has to be on it: some opaque pixels, and a transparent border.
    opaque=$(convert "$icon" -alpha extract -threshold 50% -format '%[fx:mean]' info:)
    awk -v v="$opaque" 'BEGIN { exit !(v > 0.05 && v < 0.95) }' ||
      fail "icon ${size}x${size} has an opaque share of $opaque: no car on a clear ground"
  fi
done

# The licence, in Debian's machine-readable copyright format.
copyright=$root/usr/share/doc/quindravolex/copyright
if [ -f "$copyright" ]; then
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  grep -qx 'License: GPL-2+' "$copyright" || fail "the copyright file does not give the GPL, version 2 or later"
else
  fail "the package has no /usr/share/doc/quindravolex/copyright"
fi

metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
if [ -f "$metainfo" ]; then
  grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $app_id.desktop"
  grep -q "<binary>quindravolex</binary>" "$metainfo" || fail "metainfo does not provide the binary"
  grep -Eq '<release version="1\.0\.0" date="[0-9]{4}-[0-9]{2}-[0-9]{2}"' "$metainfo" ||
    fail "metainfo has no dated 1.0.0 release"
  if have appstreamcli; then
    appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli rejects the metainfo"
    # The tree as a whole: the metainfo, its desktop entry and the icons together.
    appstreamcli validate-tree --no-net "$root/usr" || fail "appstreamcli rejects the installed tree"
  else
    note "appstreamcli is not installed (appstream); metainfo not validated"
  fi
else
  fail "usr/share/metainfo/$app_id.metainfo.xml is missing"
fi

man_page=$root/usr/share/man/man6/quindravolex.6.gz
if [ -f "$man_page" ]; then
  gzip -t "$man_page" || fail "the manual page is not a sound gzip file"
  rendered=
  if have man; then
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man_page" 2>"$work/man.err") ||
      fail "man cannot render the manual page"
  elif have groff; then
    rendered=$(zcat "$man_page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww 2>"$work/man.err") ||
      fail "groff cannot render the manual page"
  else
    note "neither man nor groff is installed; manual page not rendered"
  fi
  if [ -n "$rendered" ]; then
    if [ -s "$work/man.err" ]; then
      cat "$work/man.err" >&2
      fail "the manual page renders with warnings"
    fi
    # Without overstrike and with the justification's extra blanks squeezed.
    rendered=$(sed 's/.\x08//g' <<<"$rendered" | tr -s ' ')
    for text in 'QUINDRAVOLEX(6)' NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' \
      --help --tick-log Up Down Left Right Space Esc Alt+Enter 130 143 203; do
      grep -qF -- "$text" <<<"$rendered" || fail "the manual page does not show '$text'"
    done
    # The four keys of player 2 and what they do.
    for line in 'H +drive forward' 'J +drive backward' 'A +turn left' 'S +turn right'; do
      grep -Eq "^ $line" <<<"$rendered" || fail "the manual page lacks the key line '$line'"
    done
  fi
else
  fail "usr/share/man/man6/quindravolex.6.gz is missing"
fi

replay_page=$root/usr/share/man/man6/quindravolex-replay.6.gz
if [ -f "$replay_page" ] && have man; then
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$replay_page" 2>"$work/man.err") ||
    fail "man cannot render the replay tool's manual page"
  [ -s "$work/man.err" ] && { cat "$work/man.err" >&2; fail "the replay tool's manual page renders with warnings"; }
  for text in 'QUINDRAVOLEX-REPLAY(6)' SYNOPSIS --trace --png --until --scale --help 'EXIT STATUS' 124; do
    grep -qF -- "$text" <<<"$rendered" || fail "the replay tool's manual page does not show '$text'"
  done
fi

# --- The replay tool ----------------------------------------------------------

replay=$root/usr/games/quindravolex-replay
if [ -x "$replay" ]; then
  "$replay" --help >"$work/help" 2>&1 || fail "quindravolex-replay --help failed"
  grep -q '^usage: quindravolex-replay SCRIPT' "$work/help" || fail "quindravolex-replay --help shows no usage"
  printf '100 down space\n150 up space\n1000 down esc\n1100 up esc\n1500 down up\n' >"$work/match.qvs"
  "$replay" "$work/match.qvs" --trace "$work/match.jsonl" --png "500:$work/play.png" >"$work/replay.out" 2>&1 ||
    fail "the installed replay tool failed: $(cat "$work/replay.out")"
  tail -n 1 "$work/match.jsonl" | grep -q '"vectors_restored":true' || fail "the installed replay tool's trace has no end line"
  [ "$(png_size "$work/play.png")" = 320x200 ] || fail "the installed replay tool's PNG is not 320 x 200"
else
  fail "usr/games/quindravolex-replay is missing or not executable"
fi

# --- The installed game -------------------------------------------------------

if [ ! -x "$binary" ]; then
  echo "FAIL: $failures check(s) failed; no game to start" >&2
  exit 1
fi

# Without any display the game says so and ends with 1.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$binary" >"$work/nodisplay.out" 2>&1 </dev/null
status=$?
set -e
[ "$status" -eq 1 ] || fail "without a display the game ended with $status, not 1"
grep -q . "$work/nodisplay.out" || fail "without a display the game printed nothing"

if ! have Xvfb || ! have xdotool; then
  note "Xvfb or xdotool is not installed; the installed game is not started"
else
  source "$(dirname "$0")/../support/private_display.sh"
  if ! start_private_display "$work"; then
    cat "$work/xvfb.log" >&2
    echo "FAIL: Xvfb did not start" >&2
    exit 1
  fi
  echo "Xvfb on $DISPLAY"

  SDL_VIDEODRIVER=x11 "$binary" >"$work/game.out" 2>&1 </dev/null &
  game_pid=$!
  # Waits for the game and leaves its exit status in $status.
  reap_game() {
    set +e
    wait "$game_pid"
    status=$?
    set -e
    game_pid=
  }

  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^QUINDRAVOLEX$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    cat "$work/game.out" >&2
    fail "the installed game opened no window named QUINDRAVOLEX"
  else
    echo "window $window"
    if have xwd && have convert; then
      # The title "QUINDRAVOLEX" is drawn at x 100 to 207, y 10 to 18 of the
      # 320 x 200 picture, which fills the window. Wait for it to be shown:
      # some pixel in that band must be lit, and the band below it, at y 19
      # to 28, is black.
      lit=0
      for _ in $(seq 50); do
        if xwd -silent -id "$window" >"$work/window.xwd" 2>/dev/null; then
          geometry=$(convert "$work/window.xwd" -format '%w %h' info:)
          read -r w h <<<"$geometry"
          band() { # x0 y0 x1 y1 in picture pixels -> max of any channel
            local x0=$(($1 * w / 320)) y0=$(($2 * h / 200))
            local bw=$((($3 - $1) * w / 320)) bh=$((($4 - $2) * h / 200))
            convert "$work/window.xwd" -crop "${bw}x${bh}+${x0}+${y0}" +repage \
              -colorspace gray -format '%[fx:maxima]' info:
          }
          title=$(band 100 10 208 19)
          if awk -v v="$title" 'BEGIN { exit !(v > 0.1) }'; then
            lit=1
            below=$(band 100 20 208 29)
            awk -v v="$below" 'BEGIN { exit !(v < 0.02) }' ||
              fail "the band under the title is not black (brightest $below)"
            break
          fi
        fi
        sleep 0.2
      done
      [ "$lit" -eq 1 ] || fail "the title screen did not show its title"
      # QV_INSTALL_SCREENSHOT=FILE.png keeps the last look at the window.
      if [ -n "${QV_INSTALL_SCREENSHOT:-}" ] && [ -f "$work/window.xwd" ]; then
        convert "$work/window.xwd" "$QV_INSTALL_SCREENSHOT" || true
      fi
    else
      note "xwd or convert is not installed; the title screen is not looked at"
    fi
  fi

  if kill -0 "$game_pid" 2>/dev/null; then
    kill -TERM "$game_pid"
    status=
    for _ in $(seq 100); do
      kill -0 "$game_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$game_pid" 2>/dev/null; then
      fail "the game did not end within 10 s of SIGTERM"
    else
      reap_game
      [ "$status" -eq 143 ] || fail "after SIGTERM the game ended with $status, not 143"
    fi
  else
    reap_game
    cat "$work/game.out" >&2
    fail "the game ended by itself with $status before it was sent SIGTERM"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "FAIL: $failures check(s) failed" >&2
  exit 1
fi
echo "the package installs and runs"
