#!/usr/bin/env bash
# Installs what building and testing Qelvo needs on Debian 12 (run as root).
# Usage: install-deps.sh [GROUP ...]   (default: core)
# Safe to run again: only missing packages are installed, and the package
# lists are refreshed only when something is missing.
set -euo pipefail

# One list per purpose; add a group by adding a function named pkgs_GROUP.
pkgs_core() {
  # build
  echo cmake g++ make pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev libicu-dev
  # the layering check
  echo python3
  # sanitizer builds
  echo clang libclang-rt-14-dev
  # end-to-end tests on real FAT and exFAT images
  echo exfat-fuse exfatprogs fusefat fatsort mtools dosfstools fuse util-linux
}

pkgs_qt() {
  # the Linux desktop program and its tests (offscreen, and a real window under Xvfb)
  echo qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
  echo fonts-ipafont-gothic librsvg2-bin
  echo xvfb xauth x11-utils imagemagick
}

pkgs_win() {
  # the Windows program, cross-built and run under Wine
  echo cmake make mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 googletest
  # Wine in Japanese (its ANSI code page is then 932), a real window under Xvfb
  echo locales xvfb xauth x11-utils openbox xdotool fonts-ipafont-gothic imagemagick
}

pkgs_vm() {
  # the kernel's own vfat and exfat drivers in a qemu VM (tests/vm); the kernel
  # package itself is fetched by tests/vm/prepare.sh with apt-get download
  echo qemu-system-x86 busybox-static cpio kmod gzip xz-utils zstd util-linux
  # tests/vm/smoke.sh reads the images back on the host
  echo dosfstools exfatprogs fatsort
}

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(core)

wanted=()
for g in "${groups[@]}"; do
  if ! declare -F "pkgs_$g" >/dev/null; then
    echo "install-deps.sh: unknown group '$g'" >&2
    exit 2
  fi
  read -r -a list <<<"$("pkgs_$g" | tr '\n' ' ')"
  wanted+=("${list[@]}")
done

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps.sh: all packages present (${groups[*]})"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: missing ${missing[*]}; run as root to install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "install-deps.sh: installing ${missing[*]}"
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
