#!/usr/bin/env bash
# Starts one program on the offscreen platform, waits until it is up (Qt's offscreen platform and a
# font mapped, i.e. its window laid out, and still running a second later), asks it to close with
# SIGTERM and expects exit status 0. As root it runs as nobody, otherwise as the current user; either
# way with an empty environment and a scratch home.
# It refuses a program whose serial device exists: no real port is ever opened here. A meter is given
# the folder of the port simulator's libbrenlo.so; it starts only when the loader takes that library,
# and the library mapped in the running meter is checked to be that one.
# With KEEP_USER=1 it runs as the current user even as root, and checks, once the window is up,
# that no thread of the program holds any capability or may gain one (no_new_privs).
# Usage: [KEEP_USER=1] start_and_close.sh <program> <its serial device> [<simulator folder>]
set -euo pipefail
program="$1"
device="$2"
simulator="${3:-}"
name="$(basename "$program")"
fail() {
    echo "$name: $*" >&2
    exit 1
}

[ ! -e "$device" ] || fail "bound to $device, which exists; build with COM1/COM2 on paths that are no real port"
as_user=()
user="$(id -un)"
if [ "$(id -u)" -eq 0 ] && [ "${KEEP_USER:-0}" != 1 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    user=nobody
fi
[ -z "$simulator" ] || [ -f "$simulator/libbrenlo.so" ] ||
    fail "no port simulator at $simulator/libbrenlo.so; a meter starts only on it"

scratch="$(mktemp -d)"
pid=""
trap '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
# A build folder the user cannot reach (a clone under /root, say): run copies from the scratch folder.
if ! "${as_user[@]}" test -x "$program" || { [ -n "$simulator" ] && ! "${as_user[@]}" test -r "$simulator/libbrenlo.so"; }; then
    mkdir "$scratch/bin" "$scratch/sim"
    cp "$program" "$scratch/bin/"
    program="$scratch/bin/$name"
    if [ -n "$simulator" ]; then
        cp "$simulator/libbrenlo.so" "$scratch/sim/"
        simulator="$scratch/sim"
    fi
    chmod -R a+rX "$scratch"
fi

environment=(PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen)
library=""
if [ -n "$simulator" ]; then
    library="$(realpath "$simulator/libbrenlo.so")"
    environment+=(LD_LIBRARY_PATH="$(dirname "$library")")
    # The loader's choice, asked without running any of the program's code.
    chosen="$("${as_user[@]}" env -i "${environment[@]}" LD_TRACE_LOADED_OBJECTS=1 "$program" |
        awk '$1 == "libbrenlo.so" { print $3 }' || true)"
    if [ -z "$chosen" ] || [ "$(realpath "$chosen")" != "$library" ]; then
        fail "the loader would take '$chosen', not the simulator $library"
    fi
fi
for sanitizer in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [ -z "${!sanitizer:-}" ] || environment+=("$sanitizer=${!sanitizer}")
done

mkdir "$scratch/home"
[ ${#as_user[@]} -eq 0 ] || chown nobody:nogroup "$scratch/home"
chmod 700 "$scratch/home"
environment+=(HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/home")
"${as_user[@]}" env -i "${environment[@]}" "$program" 2>"$scratch/home/stderr" &
pid=$!

# Bash reaps its ended children as they end, but one may be seen as a zombie before that.
running() { kill -0 "$pid" 2>/dev/null && ! grep -qs '^State:[[:space:]]*Z' "/proc/$pid/status"; }
reap() {
    status=0
    wait "$pid" || status=$?
    pid=""
}
report() {
    echo "$name: $1, exit status $status; its standard error:" >&2
    cat "$scratch/home/stderr" >&2
    exit 1
}
ended() {
    reap
    report "$1"
}
up() { grep -qs '/libqoffscreen\.so$' "/proc/$pid/maps" && grep -qsE '\.(ttf|otf|pfb)$' "/proc/$pid/maps"; }

deadline=$((SECONDS + 30))
until up; do
    running || ended "ended before its window was up"
    [ "$SECONDS" -lt "$deadline" ] || fail "no window after 30 s"
    sleep 0.1
done
if [ -n "$library" ]; then
    mapped="$(awk '$6 ~ /\/libbrenlo\.so$/ { print $6 }' "/proc/$pid/maps" | sort -u)"
    [ "$mapped" = "$library" ] || fail "runs on '$mapped', not on the simulator $library"
fi
if [ "${KEEP_USER:-0}" = 1 ]; then
    for status in /proc/"$pid"/task/*/status; do
        held="$(awk '/^Cap(Inh|Prm|Eff|Amb):/ && $2 !~ /^0+$/' "$status")"
        [ -z "$held" ] || fail "thread $(basename "$(dirname "$status")") holds capabilities: $held"
        grep -qs '^NoNewPrivs:[[:space:]]*1$' "$status" ||
            fail "thread $(basename "$(dirname "$status")") may still gain privilege (no_new_privs is not set)"
    done
fi
sleep 1
running || ended "ended on its own a second after coming up"

kill -TERM "$pid"
deadline=$((SECONDS + 10))
while running; do
    [ "$SECONDS" -lt "$deadline" ] || fail "still running 10 s after SIGTERM"
    sleep 0.1
done
reap
[ "$status" -eq 0 ] || report "did not end cleanly on SIGTERM"
echo "$name: came up as $user and ended cleanly on SIGTERM"
