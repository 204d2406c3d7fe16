#!/usr/bin/env bash
# Redraws the README's screenshots (docs/screenshots/*.png) from the real windows on the offscreen
# platform. The build binds COM1/COM2 to paths that are no real port; the windows run on simulated lines.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/screenshots -DCOM1_DEVICE=/nonexistent/com1 -DCOM2_DEVICE=/nonexistent/com2 \
    -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/screenshots -j"$(nproc)" --target make_screenshots
QT_QPA_PLATFORM=offscreen build/screenshots/docs/make_screenshots docs/screenshots
