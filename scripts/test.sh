#!/usr/bin/env bash
# Builds everything from scratch and runs every test: the normal build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of the RTF reader's fuzzer.
# COM1 and COM2 are bound to paths that are no real port: no test ever touches a serial port of this
# computer. The normal build's tests include the machine tier (ctest label machine), which runs the
# programs on the real serial driver of an emulated PC; the sanitizer build leaves it out. Any
# compiler warning fails the build. Runs as root (CI) or as an ordinary user.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
options=(-DCOM1_DEVICE=/nonexistent/com1 -DCOM2_DEVICE=/nonexistent/com2 -DWARNINGS_AS_ERRORS=ON)
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

rm -rf build/test build/asan build/fuzz
echo "== build and test"
cmake -S . -B build/test "${options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan "${options[@]}" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j"$jobs"

echo "== fuzzing"
tests/fuzz.sh build/fuzz

echo "== Debian package"
packaging/test_package.sh build/test
