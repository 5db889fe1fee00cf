#!/usr/bin/env bash
# Takes docs/panel-100.png, docs/panel-150.png and docs/panel-200.png: the
# panel connected to the simulated board with its output on, at 100, 150 and
# 200 % (QT_SCALE_FACTOR), on a virtual X server. In another language (de,
# es) they are docs/panel-de-100.png and so on.
# Usage: tools/screenshots_scaled.sh [build-dir [language]]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
source tools/scripted_run.sh
OPENFRAME_PACKAGES+=(imagemagick)
install_deps

build=${1:-build/all}
lang=${2:-en}
name=panel
[ "$lang" = en ] || name=panel-$lang
[ -x "$build/bin/openframe-panel" ] || {
    cmake -S . -B "$build" && cmake --build "$build" -j"$(nproc)"
}

# The panel's point $2,$3 at scale factor $1, in the screen's pixels: the
# window's height, less the scaled panel and status bar, is the menu bar.
click_scaled() {
    local HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window" | grep '^HEIGHT=')"
    read -r x y < <(awk -v f="$1" -v x="$2" -v y="$3" -v h="$HEIGHT" \
        'BEGIN { printf "%d %d\n", x * f, h - (570 + 22) * f + y * f }')
    xdotool mousemove --window "$window" "$x" "$y" click 1
}

# By its process: the window's title is in the panel's language.
find_window() {
    window=$(xdotool search --onlyvisible --pid "$panel" 2>/dev/null | head -n1)
    [ -n "$window" ]
}

run_begin
# Settings of their own: the panel remembers its port and where its window
# was, and the operator's must neither leak into the pictures nor change.
export XDG_CONFIG_HOME=$work/config
# Room for the window at 200 %: about 1000 x 1250 pixels, placed at
# (540, 226).
OPENFRAME_SCREEN=1700x1600x24 start_virtual_x 90
for percent in 100 150 200; do
    factor=$(awk -v p="$percent" 'BEGIN { print p / 100 }')
    start_board "$build/bin" --status 0 --set f=150 --set p=80
    QT_SCALE_FACTOR=$factor "$build/bin/openframe-panel" --lang "$lang" --port "$device" --connect &
    panel=$!
    pids+=("$panel")
    wait_for 15 find_window
    sleep 6
    click_scaled "$factor" 253 476 # Start
    sleep 6
    import -window "$window" "docs/$name-$percent.png"
    echo "wrote docs/$name-$percent.png"
    kill "$panel" "$board_pid"
    wait "$panel" "$board_pid" 2>/dev/null || true
done
