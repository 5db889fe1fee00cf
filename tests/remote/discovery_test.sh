#!/usr/bin/env bash
# serve beyond the loopback is found by a station's browser: avahi's own
# avahi-browse and lxi-tools' `lxi discover -m` list it with its TXT fields.
# Everything runs in network and mount namespaces of the test's own, on a
# veth pair that leads nowhere, so no packet leaves them; the avahi daemon and
# its D-Bus live there and die with the test.
#
# Usage: discovery_test.sh BOARDSIM CLI
# Skipped (77) where namespaces or avahi cannot be had, unless CI is set.
set -euo pipefail
boardsim=$1
cli=$2

skip() {
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $*" >&2
        exit 1
    fi
    echo "skipped: $*"
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "needs root for its namespaces"
for tool in unshare ip dbus-daemon avahi-daemon avahi-browse lxi; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
unshare -n -m true 2>/dev/null || skip "no network namespaces here"

if [ "${1:-}" != --inside ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # The namespaces end with the inner run; what it started is killed by its
    # own trap.
    unshare -n -m --propagation private "$0" --inside "$boardsim" "$cli" "$work"
    exit
fi
boardsim=$2
cli=$3
work=$4

pids=()
cleanup() {
    [ -f "$work/avahi/pid" ] && kill "$(cat "$work/avahi/pid")" 2>/dev/null || true
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- serve's standard error" >&2
    cat "$work/serve.err" >&2 || true
    exit 1
}

# Waits up to 60 s for a command to succeed.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

ip link set lo up
ip link add d0 type veth peer name d1
ip addr add 10.99.0.1/24 dev d0
ip link set d1 up
ip link set d0 multicast on up

# The daemon's pid file and runtime directory, private to this namespace.
mkdir -p "$work/avahi" /run/avahi-daemon
mount --bind "$work/avahi" /run/avahi-daemon
sed -e 's/^#\?allow-interfaces=.*/allow-interfaces=d0/' -e 's/^#\?use-ipv6=.*/use-ipv6=no/' \
    -e 's/^#\?enable-dbus=.*/enable-dbus=yes/' /etc/avahi/avahi-daemon.conf >"$work/avahi.conf"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
dbus-daemon --config-file=/usr/share/dbus-1/system.conf --address="$DBUS_SYSTEM_BUS_ADDRESS" \
    --nopidfile --nofork --nosyslog 2>"$work/dbus.log" &
pids+=($!)
wait_for "D-Bus" test -S "$work/bus"
avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
    >"$work/avahi.log" 2>&1 &
pids+=($!)
wait_for "the avahi daemon" avahi-browse -at -p

"$boardsim" --firmware 7.3 >"$work/sim.out" &
pids+=($!)
wait_for "the simulated board" test -s "$work/sim.out"
port=5025
"$cli" --port "$(head -1 "$work/sim.out")" serve --listen "0.0.0.0:$port" 2>"$work/serve.err" &
pids+=($!)
wait_for "serve to publish" grep -q 'discovery: published "OpenFrame Generator board on' \
    "$work/serve.err"

# The firmware is in the TXT fields once the board was read.
found() {
    avahi-browse -rpt _scpi-raw._tcp >"$work/browse.out" 2>&1 || true
    grep -q "10.99.0.1;$port;.*\"FirmwareVersion=SR7.3\"" "$work/browse.out"
}
wait_for "avahi-browse to list the board with its firmware" found
for field in '"Manufacturer=OpenFrame"' '"Model=Generator board"' '"SerialNumber=0"'; do
    grep -qF "$field" "$work/browse.out" || fail "no $field in: $(cat "$work/browse.out")"
done
lxi discover -m >"$work/lxi.out" 2>&1 || true
grep -q 'Found "OpenFrame Generator board on' "$work/lxi.out" ||
    fail "lxi discover -m did not find it: $(cat "$work/lxi.out")"
grep -q "scpi-raw service on port $port" "$work/lxi.out" ||
    fail "lxi discover -m: no scpi-raw port: $(cat "$work/lxi.out")"
echo "found by avahi-browse and lxi discover -m:"
cat "$work/lxi.out"
