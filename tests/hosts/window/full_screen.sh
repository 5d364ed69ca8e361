#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window on a private virtual X display, under a window manager (openbox):
# Alt+Enter into full screen and out again, and resizes, each showing the
# frame correctly at once; out of full screen once the window manager ended;
# without one (where SDL's full screen, a request to the window manager, does
# nothing), resizes, and Alt+Enter making the window cover the display and
# putting it back. The title screen stands still, so
# no changed frame can mend a wrong picture. And the window's class and icon,
# by which a dock ties it to its desktop entry.
# Usage: full_screen.sh GAME DESKTOP_ENTRY
set -euo pipefail
game=$1
entry=$2
source "$(dirname "$0")/../../support/window_session.sh"
start_window_manager "$work" || fail "openbox did not start: $(cat "$work/openbox.log")"

# Openbox is held still while the game opens its window, as a busy machine
# may hold it: one that was not yet running would never map the window.
kill -STOP "$wm_pid"
"$game" 2>"$work/game.err" &
game_pid=$!
# A loaded machine (the whole suite runs at once) may take its time.
found=0
wait_for 30 find_window && found=1
kill -CONT "$wm_pid"
if ((!found)); then
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window appeared: $(cat "$work/game.err")"
    fail "no window appeared ($(cat "$work/game.err"))"
fi

size() {
    xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}
has_size() { [[ $(size) == "$1" ]]; }

# The window's own pixels, its 4:3 picture cut out and brought to 320 x 200,
# and the bars beside or above it.
shoot() {
    xwd -id "$window" -silent 2>/dev/null >"$work/window.xwd" && convert xwd:"$work/window.xwd" "$work/window.png" || return 1
    local w h
    IFS=x read -r w h <<<"$(size)"
    pw=$w ph=$((w * 3 / 4))
    if ((ph > h)); then ph=$h pw=$((h * 4 / 3)); fi
    px=$(((w - pw) / 2)) py=$(((h - ph) / 2))
    convert "$work/window.png" -crop "${pw}x${ph}+$px+$py" +repage -filter box -resize '320x200!' "$work/picture.png"
    # The bars: the window with the picture blacked out must be all black.
    bars_lit=$(convert "$work/window.png" -fill black -draw "rectangle $px,$py $((px + pw - 1)),$((py + ph - 1))" \
        -format '%[fx:maxima>0]' info:)
}
# How far the picture is from the title as first shown (0 the same, 1 all wrong).
distance() {
    compare -metric RMSE "$work/reference.png" "$work/picture.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/'
}
shows_title() {
    shoot || return 1
    [[ $bars_lit == 0 ]] && awk -v d="$(distance)" 'BEGIN { exit !(d < 0.08) }'
}

title_lit() {
    shoot || return 1
    [[ $(convert "$work/picture.png" -crop 109x9+109+10 -format '%[fx:maxima>0]' info:) == 1 ]]
}
# The title is complete once two shots in a row show the same picture.
title_complete() {
    title_lit && cp "$work/picture.png" "$work/before.png" && shoot &&
        [[ $(compare -metric AE "$work/before.png" "$work/picture.png" null: 2>&1) == 0 ]]
}
wait_for 30 title_lit || fail "the title is not on screen"
wait_for 30 title_complete || fail "the title does not stand still"
cp "$work/picture.png" "$work/reference.png"
windowed=$(size)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus --sync "$window"

# Waits for the window to take `size`, then for it to show the title right
# (the bounds only keep a broken run from hanging); prints how far off it
# was when it failed.
expect_title_at() {
    local size=$1 what=$2
    wait_for 30 has_size "$size" || fail "$what: the window is $(size), not $size"
    wait_for 30 shows_title || fail "$what: the picture is wrong (distance $(distance), bars lit $bars_lit)"
    echo "ok: $what: $size, distance $(distance)"
}

xdotool key alt+Return
expect_title_at 1280x1024 "full screen under openbox"
xdotool key alt+Return
expect_title_at "$windowed" "back to the window under openbox"
xdotool windowsize "$window" 800 500
expect_title_at 800x500 "resized to 800 x 500 under openbox"
xdotool windowsize "$window" 500 700
expect_title_at 500x700 "resized to 500 x 700 under openbox"

# The class names the desktop entry; the icon is the game's.
class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ -n $class ]] || fail "the desktop entry has no StartupWMClass"
# Each property is read whole before it is searched: a `grep -q` that stops
# early would cut xprop off, and pipefail count that as a failure.
wm_class=$(xprop -id "$window" WM_CLASS)
[[ $wm_class == *"\"$class\", \"$class\""* ]] || fail "the window's class is $wm_class, not $class"
icon=$(xprop -id "$window" _NET_WM_ICON)
[[ $icon == *'Icon (64 x 64)'* ]] || fail "the window has no 64 x 64 icon"
echo "ok: class $class and a 64 x 64 icon"

# Full screen when the window manager ends: Alt+Enter gives the window its
# old size back, and the picture follows the size the X server has.
before=$(size)
xdotool key alt+Return
expect_title_at 1280x1024 "full screen under openbox, once more"
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true
wm_pid=
xdotool windowfocus "$window"
xdotool key alt+Return
expect_title_at "$before" "out of full screen after openbox ended"

# Resizes without a window manager.
# Nobody keeps the window on the screen now, and its pixels off the screen are lost.
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 1280 1024
expect_title_at 1280x1024 "resized to 1280 x 1024 without a window manager"
xdotool windowsize "$window" 960 720
expect_title_at 960x720 "resized to 960 x 720 without a window manager"
xdotool windowfocus "$window"
xdotool key alt+Return
expect_title_at 1280x1024 "full screen without a window manager"
xdotool key alt+Return
expect_title_at 960x720 "back to the window without a window manager"

kill -0 "$game_pid" || fail "the game ended: $(cat "$work/game.err")"
kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=
