# Sourced by the scripts that run the panel and the simulated board: a work
# directory, background processes that end with the script, a virtual X
# server, the board, and the panel's window.

run_begin() {
    work=$(mktemp -d)
    pids=()
    trap run_end EXIT
}

run_end() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

# Ends a test script with its reason, the end of the board's frame log and
# what the panel said on standard error, where the script keeps them.
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/frames.log" ] && tail -n 30 "$work/frames.log" >&2
    [ -s "$work/panel.err" ] && cat "$work/panel.err" >&2
    exit 1
}

# waits up to $1 seconds for the command that follows to succeed
wait_for() {
    local tries=$(($1 * 20))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.05; done
    return 1
}

# CPU time of all of a process's threads in ns: the scheduler's own count
# where the kernel keeps one, else user + system time in clock ticks (10 ms
# steps, coarse for a process that idles most of the time).
cpu_ns() {
    if [ -r "/proc/$1/schedstat" ]; then
        { cat "/proc/$1"/task/*/schedstat 2>/dev/null || true; } |
            awk '{ns += $1} END {printf "%d\n", ns}'
    else
        awk -v hz="$(getconf CLK_TCK)" '{printf "%d\n", ($14 + $15) * 1e9 / hz}' "/proc/$1/stat"
    fi
}

# A virtual X server on the first free display from $1 up; the panel uses it.
# -noreset: by default Xvfb resets when its last client leaves, so the panel,
# connecting just after the readiness probe has left, could find no server.
start_virtual_x() {
    local d
    for d in $(seq "$1" $(($1 + 40))); do
        [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ] || break
    done
    export DISPLAY=:$d QT_QPA_PLATFORM=xcb
    Xvfb "$DISPLAY" -screen 0 "${OPENFRAME_SCREEN:-1024x768x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
    pids+=($!)
    wait_for 10 xdpyinfo >/dev/null 2>&1
}

# start_board BIN-DIR ARGS...: sets board_pid and device (the port to open).
start_board() {
    local bin=$1 out
    shift
    out=$(mktemp -p "$work")
    "$bin/openframe-boardsim" "$@" >"$out" &
    board_pid=$!
    pids+=($board_pid)
    wait_for 10 test -s "$out" || return 1
    device=$(head -n1 "$out")
}

# Sets window to the panel's X window once it is shown.
find_panel_window() {
    window=$(xdotool search --onlyvisible --name '^Open frame control panel$' 2>/dev/null | head -n1)
    [ -n "$window" ]
}

# The panel (492 x 570) sits between the menu bar and a status bar 22 pixels
# high; the menu bar's height depends on the font, so it is read off the window.
panel_top() {
    local HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window" | grep '^HEIGHT=')"
    echo $((HEIGHT - 570 - 22))
}
# Where the buttons are on the panel (their centres).
click_panel() { xdotool mousemove --window "$window" "$1" $(($(panel_top) + $2)) click 1; }
click_connect() { click_panel 165 476; }
click_exit() { click_panel 437 476; }
