#!/usr/bin/env bash
# Builds the Debian package with COM1/COM2 bound to paths that are no real port, unpacks it into a
# scratch root, checks what it installs, and starts every installed program on the offscreen
# platform as an unprivileged user: each must come up and end cleanly on a close request (SIGTERM).
# The meter runs with the simulator library in front of the real one.
# Usage: packaging/test_package.sh [build-dir]   (a fresh build there unless it is already configured)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/package}"
programs=(vorlen-com1 vorlen-com2 pulmark-com1 pulmark-com2 lunnick-com1 brenlo-com1 brenlo-com2)

# An existing build (CI's test build, configured for /usr) is packaged as it is.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
        -DBUILD_BENCHMARKS=OFF -DCOM1_DEVICE=/nonexistent/com1 -DCOM2_DEVICE=/nonexistent/com2 >/dev/null
fi
grep -q '^CMAKE_INSTALL_PREFIX:PATH=/usr$' "$build/CMakeCache.txt" || { echo "$build is not configured for /usr"; exit 1; }
grep -q '^COM1_DEVICE:STRING=/nonexistent' "$build/CMakeCache.txt" || { echo "$build is bound to a real port"; exit 1; }
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/bench-instruments_*.deb)"
echo "package: $deb"
dpkg-deb -f "$deb" Depends

root="$(mktemp -d)"
runtime="$(mktemp -d)"
trap 'rm -rf "$root" "$runtime"' EXIT
chmod 755 "$root"
chown nobody "$runtime"
dpkg-deb -x "$deb" "$root"
libdir="$(cd "$root" && ls -d usr/lib/*/brenlo 2>/dev/null || ls -d usr/lib/brenlo)"

fail=0
check() { if [ -e "$root/$1" ]; then :; else echo "missing: /$1"; fail=1; fi; }
for p in "${programs[@]}"; do
    check "usr/bin/$p"
    check "usr/share/applications/$p.desktop"
    check "usr/share/man/man1/$p.1"
    desktop-file-validate "$root/usr/share/applications/$p.desktop" || fail=1
done
for i in vorlen pulmark lunnick brenlo; do
    for s in 16 32 48 64 128; do check "usr/share/icons/hicolor/${s}x$s/apps/$i.png"; done
done
check "$libdir/libbrenlo.so"
check "usr/share/doc/bench-instruments/guides/vorlen-com2.txt"
for p in brenlo-com1 brenlo-com2; do
    runpath="$(readelf -d "$root/usr/bin/$p" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')"
    if [ "$runpath" != "/$libdir" ]; then
        echo "$p looks for libbrenlo.so in '$runpath', the package puts it in /$libdir"
        fail=1
    fi
done

# Dependencies resolvable by apt on this Debian (only where apt has package lists).
if apt-cache policy libqt6widgets6 2>/dev/null | grep -q "Candidate: [0-9]"; then
    apt-get install --simulate -qq "./$deb" >/dev/null || { echo "apt cannot install $deb"; fail=1; }
fi

# The meter must never run on the real port library here: without the simulator, stop.
simlib="$(find "$build" -path '*sim/libbrenlo.so' | head -n 1)"
[ -n "$simlib" ] || { echo "the port simulator was not built; the meters are not started"; exit 1; }
sim="$(cd "$(dirname "$simlib")" && pwd)"
for p in "${programs[@]}"; do
    libs=""
    [[ $p == brenlo-* ]] && libs="$sim:$root/$libdir"
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" LD_LIBRARY_PATH="$libs" \
        "$root/usr/bin/$p" 2>"$runtime/$p.err" &
    pid=$!
    sleep 2
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$p did not stay up:"; cat "$runtime/$p.err"; fail=1; continue
    fi
    kill -TERM "$pid"
    if wait "$pid"; then echo "$p: came up and ended cleanly"; else
        echo "$p: exit $? after a close request"; cat "$runtime/$p.err"; fail=1
    fi
done
[ "$fail" -eq 0 ] && echo "package: all checks passed" || { echo "package: checks failed"; exit 1; }
