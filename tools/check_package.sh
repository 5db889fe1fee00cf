#!/usr/bin/env bash
# Checks a built Debian package: its contents and control fields, the desktop
# file and AppStream metadata, lintian (no errors), then the programs as
# unpacked from it: --version and --help, and the panel polling the
# simulated board on a virtual X server. Leaves no process behind.
# Usage: tools/check_package.sh build/package/openframe-panel_1.0_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
cd "$(dirname "$0")/.."
source tools/scripted_run.sh

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
version=$(sed -n 's/^project(openframe-panel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

run_begin

# Contents.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in \
    /usr/bin/openframe-panel /usr/bin/openframe-cli /usr/bin/openframe-boardsim \
    /usr/share/applications/openframe-panel.desktop \
    /usr/share/icons/hicolor/scalable/apps/openframe-panel.svg \
    /usr/share/icons/hicolor/48x48/apps/openframe-panel.png \
    /usr/share/icons/hicolor/64x64/apps/openframe-panel.png \
    /usr/share/icons/hicolor/128x128/apps/openframe-panel.png \
    /usr/share/icons/hicolor/256x256/apps/openframe-panel.png \
    /usr/share/metainfo/io.github.openframe.panel.metainfo.xml \
    /usr/share/man/man1/openframe-panel.1.gz \
    /usr/share/man/man1/openframe-cli.1.gz \
    /usr/share/man/man1/openframe-boardsim.1.gz \
    /usr/share/doc/openframe-panel/copyright \
    /usr/share/doc/openframe-panel/changelog.gz; do
    grep -qx "$path" "$work/contents" || fail "$path missing from the package"
done

# Control fields.
[ "$(dpkg-deb -f "$deb" Package)" = openframe-panel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
[ "$(dpkg-deb -f "$deb" Section)" = electronics ] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6charts6 \
    libmosquitto1 libavahi-client3; do
    grep -qxF "$lib" <<<"$names" || fail "$lib not among the dependencies: $depends"
done
# Each text is read whole before it is searched: grep -q leaves at the first
# match, and a writer with more to say would then meet a closed pipe, which
# pipefail counts as a failure.
grep -q . <<<"$(dpkg-deb -f "$deb" Description)" || fail "no description"
grep -q '^https://' <<<"$(dpkg-deb -f "$deb" Homepage)" || fail "no homepage"

# Unpacked into a scratch root.
root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/openframe-panel.desktop"
appstreamcli validate --no-net --pedantic \
    "$root/usr/share/metainfo/io.github.openframe.panel.metainfo.xml" 2>&1 |
    grep -v 'running with root privileges' >&2 || true
appstreamcli validate --no-net \
    "$root/usr/share/metainfo/io.github.openframe.panel.metainfo.xml" >/dev/null 2>&1 ||
    fail "appstreamcli validate"
grep -q "<release version=\"$version\"" \
    "$root/usr/share/metainfo/io.github.openframe.panel.metainfo.xml" ||
    fail "metainfo has no release $version"
for page in openframe-panel openframe-cli openframe-boardsim; do
    grep -q '^\.SH DESCRIPTION' <<<"$(zcat "$root/usr/share/man/man1/$page.1.gz")" ||
        fail "manual page of $page has no DESCRIPTION"
done

# Lintian: errors fail, warnings are listed.
lintian --fail-on error "$deb" 2>/dev/null |
    tee "$work/lintian" >&2 || fail "lintian found errors"

# The installed programs.
bin=$root/usr/bin
for program in openframe-panel openframe-cli openframe-boardsim; do
    out=$(QT_QPA_PLATFORM=offscreen "$bin/$program" --version 2>/dev/null)
    [ "$out" = "$program $version" ] || fail "$program --version printed \"$out\""
    out=$(QT_QPA_PLATFORM=offscreen "$bin/$program" --help 2>/dev/null)
    grep -q "^Usage: " <<<"$out" || fail "$program --help"
done

# The installed panel, started with --connect against the simulated board.
start_virtual_x 120 || fail "Xvfb did not start"
start_board "$bin" --log "$work/frames.log" || fail "simulator printed no device"
"$bin/openframe-panel" --port "$device" --connect 2>"$work/panel.err" &
panel=$!
pids+=($panel)
wait_for 20 grep -q '%04b' "$work/frames.log" || {
    cat "$work/panel.err" "$work/frames.log" >&2
    fail "no first pass from the installed panel"
}
frames=$(awk '{print $2} /%04b/ {exit}' "$work/frames.log")
[ "$(head -n1 <<<"$frames")" = '%@04SR\r' ] || fail "first frame was not the version query"
for letter in f p w m s d r; do
    grep -qx "%04$letter\\\\r" <<<"$frames" || fail "no query of setting $letter in the first pass"
done
kill "$panel" "$board_pid"
wait "$panel" "$board_pid" 2>/dev/null || true
kill -0 "$panel" 2>/dev/null && fail "panel still running"
echo "PASS: $(basename "$deb"): contents, fields, metadata, lintian, programs, first pass"
