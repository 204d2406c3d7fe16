#!/usr/bin/env bash
# Builds the suite and starts one of its programs, the one this build made (never an installed
# copy): scripts/run.sh [program], vorlen-com1 unless named; an unknown name lists the programs.
# The serial devices are fixed at build time: COM1_DEVICE=/dev/ttyUSB0 scripts/run.sh pulmark-com1
# builds COM1 onto a USB adapter.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-vorlen-com1}"
scripts/deps.sh
args=()
[ -n "${COM1_DEVICE:-}" ] && args+=("-DCOM1_DEVICE=$COM1_DEVICE")
[ -n "${COM2_DEVICE:-}" ] && args+=("-DCOM2_DEVICE=$COM2_DEVICE")
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF "${args[@]}" >/dev/null
# The build's programs, one a line: the name (also its target's), a tab, where the build puts it, and more.
path="$(awk -F '\t' -v name="$program" '$1 == name { print $2 }' "$build/programs.txt")"
if [ -z "$path" ]; then
    echo "no program $program; this build makes: $(cut -f 1 "$build/programs.txt" | tr '\n' ' ')" >&2
    exit 1
fi
cmake --build "$build" -j"$(nproc)" --target "$program"
exec "$path"
