#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each of them RUNS times (default 3) on the offscreen
# platform and, where Xvfb is installed, under an X server that really paints (xcb); each run prints
# its own figures beside its reference loop, and the load average before it. Quote medians.
#   scripts/bench.sh [benchmark name…]   e.g. scripts/bench.sh freqmeter_bench
# Run on an otherwise idle machine: the figures are timings of the real engines, threads and event loop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(seqgen_bench freqgen_bench periodgen_bench freqmeter_bench)
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON \
    -DCOM1_DEVICE=/nonexistent/com1 -DCOM2_DEVICE=/nonexistent/com2 >/dev/null
cmake --build build/bench -j"$(nproc)" --target "${benches[@]}"

platforms=(offscreen)
xvfb=
cleanup() { [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
if command -v Xvfb >/dev/null; then
    exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xvfb <&3
    read -r display <&3
    export DISPLAY=":$display"
    platforms+=(xcb)
else
    echo "Xvfb is not installed: offscreen figures only (they paint nothing)"
fi

echo "machine: $(nproc) processors, $(uname -r)"
for bench in "${benches[@]}"; do
    program=$(find build/bench/bench -name "$bench" -type f -executable | head -n1)
    for platform in "${platforms[@]}"; do
        for run in $(seq "${RUNS:-3}"); do
            echo "== $bench, $platform, run $run; load average $(cut -d' ' -f1-3 /proc/loadavg)"
            QT_QPA_PLATFORM=$platform "$program"
        done
    done
done
