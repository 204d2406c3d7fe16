#!/usr/bin/env bash
# The timing table (what the README's "Timing" section shows), by default:
#   scripts/bench.sh            about 9 minutes on an idle machine, plus the build
# Each generator's edges at its shortest steps (Vorlen 1 ms steps, Pulmark 2 ms at 50 %, Lunnick 500 ms
# halves) and a bare loop on absolute deadlines at 1 ms, with and without real-time scheduling, on the
# idle machine and with every processor kept busy by a spinning process, offscreen, BENCH_SECONDS
# (default 10) per run, RUNS (default 3) runs each. Every run prints one RESULT line from the one edge
# analysis (bench/EdgeAnalysis.h): mean step ÷ nominal over the whole run and over its first second,
# p99 and max of |edge - grid|, edges lost (steps of the nominal grid the run fell behind), the timing
# thread's scheduling, its share of a processor and the spin window it had learned by the end; Vorlen
# and Pulmark also print a TRACE line, which puts each late edge down to its cause from a trace of
# the timing thread's sleeps (bench/TimingTrace.h). The tables of medians come last. "With" is
# whatever the machine offers (as root: SCHED_FIFO directly); "without" takes it away (no
# CAP_SYS_NICE, RLIMIT_RTPRIO 0, no system bus). Each run says how its program ended.
#   REALTIME="with without"  LOADS="idle busy"  RT_BENCHES="seqgen_bench freqgen_bench periodgen_bench bareloop_bench"
#   e.g. BENCH_SECONDS=1 RUNS=1 scripts/bench.sh   (a short smoke run, about 30 s)
#
# Named benchmarks run their full figures as well, RUNS times each, on the offscreen platform and,
# where Xvfb is installed, under an X server that really paints (xcb):
#   scripts/bench.sh freqmeter_bench seqgen_bench     (REALTIME= skips the timing table)
# Run on an otherwise idle machine: the figures are timings of the real engines, threads and event loop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
benches=("$@")
read -r -a realtime_modes <<<"${REALTIME-with without}"
read -r -a loads <<<"${LOADS:-idle busy}"
read -r -a rt_benches <<<"${RT_BENCHES:-seqgen_bench freqgen_bench periodgen_bench bareloop_bench}"
targets=("${benches[@]}")
results=$(mktemp)
[ ${#realtime_modes[@]} -eq 0 ] || targets+=("${rt_benches[@]}")
# BENCH_BUILD names a build tree that is already configured (with benchmarks) to use instead.
build=${BENCH_BUILD:-build/bench}
if [ -z "${BENCH_BUILD:-}" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON \
        -DCOM1_DEVICE=/nonexistent/com1 -DCOM2_DEVICE=/nonexistent/com2 "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target $(printf '%s\n' "${targets[@]}" | sort -u)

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
    rm -f "$results" "$results.run" "$results.trace"
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if [ ${#benches[@]} -eq 0 ]; then
    :
elif command -v Xvfb >/dev/null; then
    exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xvfb <&3
    read -r display <&3
    export DISPLAY=":$display"
    platforms+=(xcb)
else
    echo "Xvfb is not installed: offscreen figures only (they paint nothing)"
fi

program_of() { find "$build/bench" -name "$1" -type f -executable | head -n1; }

echo "machine: $(nproc) processors, $(uname -r)"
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
                    "${launch[@]}" "$program" >"$results.run" || status=$?
                cat "$results.run"
                sed -n "s/^RESULT /$mode $load /p" "$results.run" >>"$results"
                sed -n "s/^TRACE /$mode $load /p" "$results.run" >>"$results.trace"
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

[ -s "$results" ] || exit 0
echo
echo "Medians of the runs above (RESULT lines), load average now $(cut -d' ' -f1-3 /proc/loadavg):"
touch "$results.trace"
python3 - "$results" "$results.trace" <<'PY'
import statistics, sys

def gather(path):
    rows = {}
    for line in open(path):
        mode, load, name, *fields = line.split()
        rows.setdefault((name, mode, load), []).append(dict(f.split("=", 1) for f in fields))
    return sorted(rows.items(), key=lambda r: (r[0][1] != "with", r[0][2], r[0][0]))

keys = ["mean", "mean1s", "p99us", "maxus", "lost", "cpu", "spinus"]
print(f"{'':22} {'real time':9} {'load':5} {'runs':4} {'mean':>8} {'first 1 s':>9} {'p99 us':>8} {'max us':>8} {'lost':>5} {'cpu %':>6} {'spin us':>7}  scheduling")
for (name, mode, load), runs in gather(sys.argv[1]):
    med = {k: statistics.median(float(r[k]) for r in runs) for k in keys}
    sched = "/".join(sorted({r["sched"] for r in runs}))
    print(f"{name:22} {mode:9} {load:5} {len(runs):4} {med['mean']:8.5f} {med['mean1s']:9.5f} {med['p99us']:8.1f} "
          f"{med['maxus']:8.1f} {med['lost']:5.0f} {med['cpu']:6.1f} {med['spinus']:7.1f}  {sched}")

traces = gather(sys.argv[2])
if traces:
    print("\nWhere the late edges' time went (TRACE lines, medians; see bench/TimingTrace.h):")
    keys = ["late", "woke_late", "spin_stalled", "preempted_spinning", "after_wake", "faults_after_wake",
            "preemptions_after_wake", "no_timed_sleep", "faults_outside_sleeps", "steal_ms_per_s"]
    print(f"{'':22} {'real time':9} {'load':5} " + " ".join(f"{k[:9]:>9}" for k in keys))
    for (name, mode, load), runs in traces:
        print(f"{name:22} {mode:9} {load:5} " +
              " ".join(f"{statistics.median(float(r[k]) for r in runs):9.1f}" for k in keys))
PY
