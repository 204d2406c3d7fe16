#!/usr/bin/env bash
# The machine tier's one boot: makes an initramfs of this build's programs under test, the guest's
# helpers and runner (guest/), busybox and the shared libraries they need, boots it in an emulated PC
# and keeps what the guest says on its console, one file per case (<results>/<case>.log).
# The emulated PC has two 16550A UARTs (ttyS0, its console, at 0x3F8; ttyS1 at 0x2F8), no network, no
# display, and nothing of this computer mounted: its console goes to a file, its second UART nowhere.
# Without the emulator, a readable kernel or the guest's tools it says so in one line and skips (77).
# Usage: machine_boot.sh <guest_files.txt> <guest folder> <results folder>
set -euo pipefail
files="$1"
guest="$2"
results="$3"
rm -rf "$results"
mkdir -p "$results"
skip() {
    echo "machine tier skipped: $*" | tee "$results/skipped"
    exit 77
}
# The newest cloud kernel, or the readable copy that scripts/deps.sh makes where /boot keeps it.
kernel="$(ls /boot/vmlinuz-*-cloud-amd64 2>/dev/null | sort -V | tail -n1 || true)"
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (scripts/deps.sh installs it)"
[ -n "$kernel" ] || skip "no /boot/vmlinuz-*-cloud-amd64 (scripts/deps.sh installs linux-image-cloud-amd64)"
[ -r "$kernel" ] || kernel="/var/cache/bench-instruments/$(basename "$kernel")"
[ -r "$kernel" ] || skip "$kernel cannot be read by $(id -un) (scripts/deps.sh copies it where it can)"
for tool in busybox strace setcap dbus-daemon dbus-send dbus-monitor picocom cpio gzip; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps.sh installs it)"
done
busybox="$(command -v busybox)"
file -L "$busybox" | grep -q "statically linked" || skip "$busybox is not the static busybox (busybox-static)"

root="$results/root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,run,mnt,etc,home/bench,home/outsider,opt/machine}
copy() { # copy <file> [<path in the guest>]: the file and, for an ELF file, every library it loads
    local from="$1" to="${2:-$1}"
    [ -e "$root$to" ] && return 0
    mkdir -p "$(dirname "$root$to")"
    cp -L "$from" "$root$to"
    if file -L "$from" | grep -q "dynamically linked"; then
        ldd "$from" | awk '/=> \// { print $3 } /^\t\/.*ld-linux/ { print $1 }' | while read -r library; do
            copy "$library"
        done
    fi
}
cp "$busybox" "$root/bin/busybox"
while IFS=$'\t' read -r name path; do
    if [ "$name" = libbrenlo.so ]; then
        copy "$path" # where the meters' RUNPATH looks for it
    else
        copy "$path" "/opt/machine/$name"
        strip --strip-debug "$root/opt/machine/$name"
    fi
done <"$files"
for tool in strace setcap dbus-daemon dbus-send dbus-monitor picocom; do
    copy "$(command -v "$tool")"
done
# Loaded at run time, never named by the linker: Qt's session-bus library and offscreen platform.
plugins="$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)"
copy "$plugins/platforms/libqoffscreen.so"
copy "$(ldconfig -p | awk '/libdbus-1.so.3 / { print $NF; exit }')"
mkdir -p "$root/usr/share/fonts/truetype"
cp -rL /etc/fonts "$root/etc/"
cp -rL /usr/share/fonts/truetype/liberation "$root/usr/share/fonts/truetype/" 2>/dev/null || true
cp "$guest/init" "$root/init"
cp "$guest/cases.sh" "$guest/bus.conf" "$root/opt/machine/"
chmod 755 "$root/init" "$root/opt/machine/cases.sh"
printf 'root:x:0:0:root:/root:/bin/sh\nbench:x:1000:1000:bench:/home/bench:/bin/sh\noutsider:x:1001:1001:outsider:/home/outsider:/bin/sh\n' >"$root/etc/passwd"
printf 'root:x:0:\ndialout:x:20:bench\nbench:x:1000:\noutsider:x:1001:\n' >"$root/etc/group"
echo 0123456789abcdef0123456789abcdef >"$root/etc/machine-id"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$results/initramfs.gz"
rm -rf "$root"

echo "booting $kernel"
start=$SECONDS
# TCG, since no KVM is assumed; two processors, so that a watcher at real-time priority leaves one.
timeout 840 qemu-system-x86_64 -machine pc -accel tcg -cpu max -smp 2 -m 1024 -nodefaults -no-reboot \
    -display none -nic none -monitor none -parallel none \
    -serial "file:$results/console.txt" -serial null \
    -kernel "$kernel" -initrd "$results/initramfs.gz" \
    -append "console=ttyS0,115200 panic=-1 quiet bench_instruments_machine_tier=1" </dev/null ||
    echo "the emulator ended with status $?"
echo "the guest ran $((SECONDS - start)) s"
# "@@<case> <text>" lines become <case>.log.
tr -d '\r' <"$results/console.txt" | awk -v dir="$results" '/^@@[a-z_]+ / {
    name = substr($1, 3); sub(/^@@[a-z_]+ /, ""); print > (dir "/" name ".log") }'
grep -q '^@@end ' "$results/console.txt" || {
    tail -n 40 "$results/console.txt"
    echo "the guest did not finish its cases"
    exit 1
}
