#!/usr/bin/env bash
# Starts one program twice on a session bus of its own, offscreen: the first copy owns its bus name
# and answers on /Instrument with its interface; the second, on the same port, stays off the bus and
# runs all the same. Both must end cleanly on SIGTERM. It refuses a program whose serial device
# exists; a meter runs on the port simulator in the folder given.
# Usage: on_the_bus.sh <program> <its bus name> <its interface> <its serial device> [<simulator folder>]
set -euo pipefail
program="$1"
service="$2"
interface="$3"
device="$4"
simulator="${5:-}"
name="$(basename "$program")"
fail() {
    echo "$name: $*" >&2
    exit 1
}
[ ! -e "$device" ] || fail "bound to $device, which exists; build with COM1/COM2 on paths that are no real port"

scratch="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$scratch"' EXIT
dbus-daemon --session --nofork --nopidfile --print-address=1 >"$scratch/address" 2>/dev/null &
daemon=$!
pids+=("$daemon")
deadline=$((SECONDS + 10))
until [ -s "$scratch/address" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the bus did not start"
    sleep 0.05
done
environment=(PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen HOME="$scratch" XDG_RUNTIME_DIR="$scratch"
    DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$scratch/address")")
if [ -n "$simulator" ]; then
    library="$(realpath "$simulator/libbrenlo.so")"
    environment+=(LD_LIBRARY_PATH="$(dirname "$library")")
    # The loader's choice, asked without running any of the program's code.
    chosen="$(env -i "${environment[@]}" LD_TRACE_LOADED_OBJECTS=1 "$program" |
        awk '$1 == "libbrenlo.so" { print $3 }' || true)"
    [ -n "$chosen" ] && [ "$(realpath "$chosen")" = "$library" ] ||
        fail "the loader would take '$chosen', not the simulator $library"
fi
bus() { env -i "${environment[@]}" dbus-send --session --print-reply "$@"; }
owner() { bus --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID "string:$service" 2>/dev/null |
    awk '/uint32/ { print $2 }'; }

env -i "${environment[@]}" "$program" 2>"$scratch/first.err" &
first=$!
pids+=("$first")
deadline=$((SECONDS + 30))
until [ "$(owner)" = "$first" ]; do
    kill -0 "$first" 2>/dev/null || { cat "$scratch/first.err" >&2; fail "ended before it owned $service"; }
    [ "$SECONDS" -lt "$deadline" ] || fail "$service not owned after 30 s"
    sleep 0.1
done
running="$(bus --dest="$service" /Instrument org.freedesktop.DBus.Properties.Get \
    "string:$interface" string:Running | awk '/boolean/ { print $3 }')"
[ "$running" = false ] || fail "Running reads '$running', not false"

env -i "${environment[@]}" "$program" 2>"$scratch/second.err" &
second=$!
pids+=("$second")
deadline=$((SECONDS + 30))
until grep -qs '/libqoffscreen\.so$' "/proc/$second/maps"; do
    kill -0 "$second" 2>/dev/null || { cat "$scratch/second.err" >&2; fail "the second copy ended on its own"; }
    [ "$SECONDS" -lt "$deadline" ] || fail "the second copy did not come up in 30 s"
    sleep 0.1
done
sleep 1
kill -0 "$second" 2>/dev/null || fail "the second copy ended on its own"
[ "$(owner)" = "$first" ] || fail "$service moved to another owner"
diff "$scratch/first.err" "$scratch/second.err" >&2 || fail "the second copy said more than the first"

for p in "$second" "$first"; do
    kill -TERM "$p"
    status=0
    wait "$p" || status=$?
    [ "$status" -eq 0 ] || fail "did not end cleanly on SIGTERM (exit status $status)"
done
kill -TERM "$daemon"
wait "$daemon" 2>/dev/null || true
echo "$name: owned $service, and a second copy ran without it"
