#!/usr/bin/env bash
# Installs the Debian 12 packages the instruments need to build, run and be tested.
set -euo pipefail
packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools
    libgl-dev googletest libgtest-dev
    fonts-liberation
    xvfb xauth
    dbus-daemon
    clang libclang-rt-14-dev
    pandoc desktop-file-utils dpkg-dev file util-linux python3
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
