#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them one after another; each prints its own figures.
# Run on an otherwise idle machine: the figures are timings of the real engines, timers and event loop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON \
    -DCOM1_DEVICE=/nonexistent/com1 -DCOM2_DEVICE=/nonexistent/com2 >/dev/null
cmake --build build/bench -j"$(nproc)" --target seqgen_bench freqgen_bench periodgen_bench freqmeter_bench
export QT_QPA_PLATFORM=offscreen
for b in seqgen/seqgen_bench freqgen/freqgen_bench periodgen/periodgen_bench freqmeter/freqmeter_bench; do
    echo "== $b"
    "build/bench/bench/$b"
done
