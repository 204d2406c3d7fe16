#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each of them RUNS times (default 3) on the offscreen
# platform and, where Xvfb is installed, under an X server that really paints (xcb); each run prints
# its own figures beside its reference loop, and the load average before it. Quote medians.
#   scripts/bench.sh [benchmark name…]   e.g. scripts/bench.sh freqmeter_bench
# Run on an otherwise idle machine: the figures are timings of the real engines, threads and event loop.
#
# Then the real-time runs: each generator's step timing (1 ms steps or halves) with and without
# real-time scheduling, on the idle machine and with every processor kept busy by a spinning process,
# offscreen, BENCH_SECONDS (default 10) per run; each prints the timing thread's scheduling and share of
# a processor, the bare loop at normal priority and, under real time, a bare loop under the same
# scheduling. "With" is whatever the machine offers (as root: SCHED_FIFO directly); "without" takes it
# away (no CAP_SYS_NICE, RLIMIT_RTPRIO 0, no system bus). Each run says how its program ended.
#   REALTIME="with without"  LOADS="idle busy"  RT_BENCHES="seqgen_bench freqgen_bench periodgen_bench"
#   NORMAL_RUNS=0 skips the runs above; REALTIME= (empty) skips the real-time runs.
#   e.g. NORMAL_RUNS=0 BENCH_SECONDS=1 LOADS=busy scripts/bench.sh   (a short smoke run)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(seqgen_bench freqgen_bench periodgen_bench freqmeter_bench)
read -r -a realtime_modes <<<"${REALTIME-with without}"
read -r -a loads <<<"${LOADS:-idle busy}"
read -r -a rt_benches <<<"${RT_BENCHES:-seqgen_bench freqgen_bench periodgen_bench}"
targets=("${benches[@]}")
[ ${#realtime_modes[@]} -eq 0 ] || targets+=("${rt_benches[@]}")
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON \
    -DCOM1_DEVICE=/nonexistent/com1 -DCOM2_DEVICE=/nonexistent/com2 >/dev/null
cmake --build build/bench -j"$(nproc)" --target $(printf '%s\n' "${targets[@]}" | sort -u)

platforms=(offscreen)
xvfb=
spinners=()
stop_spinners() {
    [ ${#spinners[@]} -eq 0 ] || kill "${spinners[@]}" 2>/dev/null || true
    [ ${#spinners[@]} -eq 0 ] || wait "${spinners[@]}" 2>/dev/null || true
    spinners=()
}
cleanup() {
    stop_spinners
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if command -v Xvfb >/dev/null; then
    exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xvfb <&3
    read -r display <&3
    export DISPLAY=":$display"
    platforms+=(xcb)
else
    echo "Xvfb is not installed: offscreen figures only (they paint nothing)"
fi

program_of() { find build/bench/bench -name "$1" -type f -executable | head -n1; }

echo "machine: $(nproc) processors, $(uname -r)"
[ "${NORMAL_RUNS:-1}" != 0 ] || benches=()
for bench in "${benches[@]}"; do
    program=$(program_of "$bench")
    for platform in "${platforms[@]}"; do
        for run in $(seq "${RUNS:-3}"); do
            echo "== $bench, $platform, run $run; load average $(cut -d' ' -f1-3 /proc/loadavg)"
            QT_QPA_PLATFORM=$platform "$program"
        done
    done
done

# Runs a program without any way to real-time scheduling.
without_realtime() {
    local drop=()
    [ "$(id -u)" -ne 0 ] || drop=(setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice --)
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent "${drop[@]}" prlimit --rtprio=0 -- "$@"
}

for load in "${loads[@]}"; do
    [ ${#realtime_modes[@]} -gt 0 ] || break
    for mode in "${realtime_modes[@]}"; do
        for bench in "${rt_benches[@]}"; do
            program=$(program_of "$bench")
            for run in $(seq "${RUNS:-3}"); do
                if [ "$load" = busy ]; then
                    for _ in $(seq "$(nproc)"); do
                        (while :; do :; done) &
                        spinners+=($!)
                    done
                    sleep 1
                fi
                echo "== $bench, real time: $mode, $load, run $run; load average $(cut -d' ' -f1-3 /proc/loadavg)"
                launch=()
                [ "$mode" = with ] || launch=(without_realtime)
                status=0
                QT_QPA_PLATFORM=offscreen BENCH_SECONDS="${BENCH_SECONDS:-10}" BENCH_TIMING_ONLY=1 \
                    "${launch[@]}" "$program" || status=$?
                if [ "$status" -eq 0 ]; then
                    echo "   $bench ran to its end (exit 0)"
                elif [ "$status" -gt 128 ]; then
                    echo "   $bench was KILLED by signal $((status - 128)) ($(kill -l $((status - 128))))"
                else
                    echo "   $bench FAILED with exit status $status"
                fi
                if [ ${#spinners[@]} -gt 0 ]; then
                    alive=0
                    for pid in "${spinners[@]}"; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done
                    echo "   busy spinners alive at the end: $alive of ${#spinners[@]}"
                fi
                stop_spinners
            done
        done
    done
done
