#!/usr/bin/env bash
# Builds the RTF reader's libFuzzer target with clang and runs it briefly from the editor-made fixtures.
# Usage: tests/fuzz.sh <build-dir> [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/fuzz}"
seconds="${2:-30}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF \
    -DCOM1_DEVICE=/nonexistent/com1 -DCOM2_DEVICE=/nonexistent/com2 -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target rtf_reader_fuzz
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
"$build/seqgen/files/fuzz/rtf_reader_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -dict=seqgen/files/fuzz/rtf.dict "$corpus" tests/seqgen/files/fixtures 2>&1 | tail -n 12
echo "fuzzing: no crash in ${seconds} s"
