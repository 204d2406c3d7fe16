#!/usr/bin/env bash
# Builds the suite and starts one instrument: scripts/run.sh [vorlen-com1|vorlen-com2|pulmark-com1|
# pulmark-com2|lunnick-com1|brenlo-com1|brenlo-com2]. The serial devices are fixed at build time:
# COM1_DEVICE=/dev/ttyUSB0 scripts/run.sh pulmark-com1 builds COM1 onto a USB adapter.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-vorlen-com1}"
scripts/deps.sh
args=()
[ -n "${COM1_DEVICE:-}" ] && args+=("-DCOM1_DEVICE=$COM1_DEVICE")
[ -n "${COM2_DEVICE:-}" ] && args+=("-DCOM2_DEVICE=$COM2_DEVICE")
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF "${args[@]}" >/dev/null
cmake --build build/release -j"$(nproc)" --target "$program"
exec "$(find build/release -type f -name "$program" -perm -u+x | head -n 1)"
