#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: asks apt only when something is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config make
    libssl-dev libsqlite3-dev libgtest-dev libgmock-dev
    qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-webengine-dev libgl1-mesa-dev libxcb1-dev
    qt6-translations-l10n
    nlohmann-json3-dev libzip-dev libcurl4-openssl-dev
    libheif-dev libraw-dev qt6-image-formats-plugins
    clang libclang-rt-14-dev
    xvfb xauth dbus-x11 xdg-utils bindfs
    btrfs-progs xfsprogs e2fsprogs mount
    dpkg-dev file desktop-file-utils appstream groff-base man-db python3 bash-completion zsh
)
if [ "${1:-}" = "--bench" ]; then
    packages+=(fdupes jdupes rmlint duperemove hyperfine time python3 dupeguru gnome-backgrounds)
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
