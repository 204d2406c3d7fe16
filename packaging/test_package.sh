#!/usr/bin/env bash
# Builds the Debian package with COM1/COM2 bound to paths that are no real port, unpacks it into a
# scratch root, checks what it installs, and starts every installed program on the offscreen
# platform (as nobody when run as root, else as the current user): each must come up and end
# cleanly on a close request (SIGTERM). The meters run on the build's port simulator only.
# Usage: packaging/test_package.sh [build-dir]   (a fresh build there unless it is already configured)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/package}"

# An existing build (CI's test build, configured for /usr) is packaged as it is.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
        -DBUILD_BENCHMARKS=OFF -DCOM1_DEVICE=/nonexistent/com1 -DCOM2_DEVICE=/nonexistent/com2 >/dev/null
fi
grep -q '^CMAKE_INSTALL_PREFIX:PATH=/usr$' "$build/CMakeCache.txt" || { echo "$build is not configured for /usr"; exit 1; }
com1="$(sed -n 's/^COM1_DEVICE:STRING=//p' "$build/CMakeCache.txt")"
com2="$(sed -n 's/^COM2_DEVICE:STRING=//p' "$build/CMakeCache.txt")"
[[ $com1 == /nonexistent/* && $com2 == /nonexistent/* ]] || { echo "$build is bound to a real port"; exit 1; }
cmake --build "$build" -j"$(nproc)"
# The build's programs, as it lists them (name, where the build puts it, port, instrument, bus name),
# and their instruments.
mapfile -t programs < <(cut -f 1 "$build/programs.txt")
[ "${#programs[@]}" -gt 0 ] || { echo "$build/programs.txt lists no program"; exit 1; }
mapfile -t instruments < <(cut -f 4 "$build/programs.txt" | sort -u)
column() { awk -F '\t' -v program="$1" -v n="$2" '$1 == program { print $n }' "$build/programs.txt"; }
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/bench-instruments_*.deb)"
echo "package: $deb"
dpkg-deb -f "$deb" Depends

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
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
for i in "${instruments[@]}"; do
    for s in 16 32 48 64 128; do check "usr/share/icons/hicolor/${s}x$s/apps/$i.png"; done
done
metainfo="usr/share/metainfo/org.benchinstruments.BenchInstruments.metainfo.xml"
check "$metainfo"
appstreamcli validate --no-net --strict "$root/$metainfo" || fail=1
for p in "${programs[@]}"; do
    grep -q "<launchable type=\"desktop-id\">$p.desktop</launchable>" "$root/$metainfo" ||
        { echo "the metainfo does not launch $p"; fail=1; }
    grep -q "<binary>$p</binary>" "$root/$metainfo" || { echo "the metainfo does not provide $p"; fail=1; }
    grep -q "<dbus type=\"user\">$(column "$p" 5)</dbus>" "$root/$metainfo" ||
        { echo "the metainfo does not provide $p's bus name $(column "$p" 5)"; fail=1; }
done
[ "$(grep -c '<launchable ' "$root/$metainfo")" -eq "${#programs[@]}" ] ||
    { echo "the metainfo launches other programs than the build makes"; fail=1; }
check "$libdir/libbrenlo.so"
check "usr/share/doc/bench-instruments/guides/vorlen-com2.txt"
for p in "${programs[@]}"; do
    [[ $p == brenlo-* ]] || continue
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

# The installed programs; as root they run as nobody, otherwise as the current user.
[ "$(id -u)" -eq 0 ] || echo "package: not root, so the switch to nobody is skipped: the programs run as $(id -un)"
for p in "${programs[@]}"; do
    device="$com1"
    [ "$(column "$p" 3)" = 2 ] && device="$com2"
    simulator=()
    [[ $p == brenlo-* ]] && simulator=("$build/freqmeter/sim")
    tests/programs/start_and_close.sh "$root/usr/bin/$p" "$device" "${simulator[@]}" || fail=1
done
[ "$fail" -eq 0 ] && echo "package: all checks passed" || { echo "package: checks failed"; exit 1; }
