#!/usr/bin/env bash
# Installs the Debian 12 packages the instruments need to build, run and be tested.
set -euo pipefail
packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools
    libgl-dev googletest libgtest-dev
    fonts-liberation
    xvfb xauth
    clang libclang-rt-14-dev
    pandoc desktop-file-utils dpkg-dev file util-linux python3
    appstream dbus-daemon
    qemu-system-x86 linux-image-cloud-amd64 busybox-static libcap2-bin strace cpio dbus-bin binutils picocom
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The machine tier boots the newest cloud kernel as an ordinary user too; where /boot keeps it from
# others, a readable copy goes to the folder the tier looks in next.
kernel="$(ls /boot/vmlinuz-*-cloud-amd64 2>/dev/null | sort -V | tail -n1 || true)"
copy="/var/cache/bench-instruments/$(basename "${kernel:-none}")"
if [ -n "$kernel" ] && [ "$(stat -c %A "$kernel" | cut -c8)" != r ] && [ ! -r "$copy" ]; then
    echo "Copying $kernel to $copy, readable for the machine tier"
    $sudo install -D -m 644 "$kernel" "$copy"
fi
