# SPDX-License-Identifier: GPL-2.0-or-later
# The window game on a private virtual X display, for the desktop test
# scripts: the display, starting the game and waiting for its end, key
# presses, and looks at the picture. Sourced after setting `game`; a script
# adds the processes it starts besides the game to `also_stop`, and may set
# `fail_note`, said with every failure.
work=$(mktemp -d)
game_pid=
xvfb_pid=
wm_pid=
also_stop=()
# What the game is started under (e.g. taskset), nothing unless a script says.
launch=()

# Every step runs, whatever the one before it found. A test may have left
# the X server stopped and keys held down.
cleanup() {
    [[ -z $xvfb_pid ]] || kill -CONT "$xvfb_pid" 2>/dev/null || true
    xdotool keyup Up Down Left Right h j a s 2>/dev/null || true
    [[ -z $game_pid ]] || kill -KILL "$game_pid" 2>/dev/null || true
    ((${#also_stop[@]} == 0)) || kill "${also_stop[@]}" 2>/dev/null || true
    [[ -z $wm_pid ]] || kill "$wm_pid" 2>/dev/null || true
    [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# A test stopped by its time limit cleans up too.
trap 'exit 143' TERM
trap 'exit 130' INT

fail() {
    echo "FAIL: $*${fail_note:+ ($fail_note)}" >&2
    [[ ! -s $work/game.err ]] || echo "the game said: $(head -c 2000 "$work/game.err")" >&2
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

# A display of its own.
source "$(dirname "${BASH_SOURCE[0]}")/private_display.sh"
start_private_display "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export SDL_VIDEODRIVER=x11

# Starts the game with the given arguments, its messages in game.err, and
# waits for its window.
start_game() {
    "${launch[@]}" "$game" "$@" 2>"$work/game.err" &
    game_pid=$!
    wait_for 30 find_window || fail "no window appeared ($*)"
    # Keys go to the focused window; the pointer over it as well, for good measure.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool windowfocus "$window"
}

# The game's window, playing or watching a script.
find_window() {
    window=$(xdotool search --name '^QUINDRAVOLEX( - watching |$)' 2>/dev/null | head -n1)
    [[ -n $window ]]
}

# Waits for the game to end (SECONDS at most, 60 unless told) and checks
# its exit code.
expect_exit() {
    local code=$1 what=$2 seconds=${3:-60} status=0
    wait_for "$seconds" bash -c "! kill -0 $game_pid 2>/dev/null" || fail "$what: the game is still running"
    wait "$game_pid" || status=$?
    game_pid=
    ((status == code)) || fail "$what: exit code $status, expected $code ($(cat "$work/game.err"))"
}
# The same, and no window is left open.
expect_closed() {
    expect_exit "$@"
    ! find_window || fail "$2: a window stayed open"
}

press() {
    xdotool keydown "$1"
    sleep "${2:-0.1}"
    xdotool keyup "$1"
}

# The last whole frame line of a trace (one being written does not end in
# its tick count and brace yet), whether it shows SCREEN, and its time.
last_frame() { grep -E '^\{"ms".*"ticks":[0-9]+\}$' "$1" 2>/dev/null | tail -n 1; }
on_screen() { [[ $(last_frame "$1") == *"\"screen\":\"$2\""* ]]; }
last_ms() { last_frame "$1" | sed 's/^{"ms":\([0-9.]*\),.*/\1/'; }
running() { kill -0 "$game_pid" 2>/dev/null; }
# Ends the game from the result screen with a key (again if the first one
# only met the result's first read).
end_from_result() {
    local tries
    for tries in 1 2 3; do
        running || return 0
        press x
        wait_for 5 bash -c "! kill -0 $game_pid 2>/dev/null" && return 0
    done
}

# A screenshot of a rectangle given in 320 x 200 picture coordinates, in
# the format asked for; the picture is the 4:3 rectangle centred in the window.
picture() {
    local x=$1 y=$2 w=$3 h=$4
    shift 4
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local pw=$WIDTH ph=$((WIDTH * 3 / 4))
    if ((ph > HEIGHT)); then ph=$HEIGHT pw=$((HEIGHT * 4 / 3)); fi
    local left=$((X + (WIDTH - pw) / 2 + x * pw / 320)) top=$((Y + (HEIGHT - ph) / 2 + y * ph / 200))
    xwd -root -silent | convert xwd:- -crop "$((w * pw / 320))x$((h * ph / 200))+$left+$top" +repage "$@"
}
# The whole picture at its own size again, in FILE: a sample from the middle
# of each of its pixels.
screenshot() {
    picture 0 0 320 200 -filter point -resize '320x200!' "$1"
}

lit() {  # some pixel of the rectangle is not black
    [[ $(picture "$@" -format '%[fx:maxima>0]' info:) == 1 ]]
}
dark() {
    ! lit "$@"
}
fingerprint() {
    picture "$@" rgb:- | md5sum
}

title_shown() { lit 109 10 109 9; }        # the name at the top
arena_shown() { lit 240 100 40 40; }       # sand where the title is black
result_shown() { dark 240 100 40 40 && lit 0 0 320 200; }
