#!/usr/bin/env bash
# Installs what running, building, testing and packaging Qelvo needs on
# Debian 12 (the same names serve Ubuntu), with apt-get as root.
# Usage: install-deps.sh [--list] [GROUP ...]   (default: core)
#   the window:  runtime (to run it), build (to build it)
#   the tests:   core, qt, vm, win; package (checking the packages)
#   a release:   build, cross (the Windows program without Wine), package
# Safe to run again: only missing packages are installed, and the package
# lists are refreshed only when something is missing. It never removes a
# package (apt-get --no-remove). Without root it prints the apt-get command
# with the missing packages' names and exits with 1; --list prints a group's
# packages and installs nothing.
set -euo pipefail

# One list per purpose; add a group by adding a function named pkgs_GROUP.
pkgs_core() {
  # build
  echo cmake g++ make pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev libicu-dev
  # the layering check
  echo python3
  # sanitizer builds
  echo clang libclang-rt-14-dev
  # end-to-end tests on real FAT and exFAT images. The FUSE drivers depend on
  # "fuse", which fuse3 provides (with fusermount): fuse3 is asked for unless
  # FUSE 2's fuse is there already, which is kept (fuse3 would replace it)
  if ! dpkg-query -W -f='${Status}' fuse 2>/dev/null | grep -q 'ok installed'; then echo fuse3; fi
  echo exfat-fuse exfatprogs fusefat fatsort mtools dosfstools util-linux
  # tags of the formats other than MP3, and real audio files of each for their tests
  echo libtag1-dev ffmpeg python3-mutagen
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
  # TagLib for the Windows program, built from Debian's source (scripts/build-taglib-win.sh),
  # and the audio files its readers are tested on under Wine
  echo dpkg-dev libutfcpp-dev ffmpeg python3-mutagen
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

# ---- the window alone, and a release (apart from the test groups above)
pkgs_runtime() {
  # what the built window needs at run time besides the libraries the build
  # packages bring: a platform plugin, a Japanese font, Qt's own Japanese
  # texts, and xdg-open for the file manager
  echo qt6-qpa-plugins fonts-ipafont-gothic qt6-translations-l10n xdg-utils
}

pkgs_build() {
  # building the window (no test toolchain)
  echo cmake g++ make pkg-config libicu-dev libtag1-dev qt6-base-dev qt6-base-dev-tools libgl-dev
}

pkgs_cross() {
  # the Windows program for the release zip: mingw-w64 alone, no Wine; and
  # what building TagLib from Debian's source needs (scripts/build-taglib-win.sh)
  echo cmake make mingw-w64 g++-mingw-w64-x86-64-posix dpkg-dev libutfcpp-dev
}

pkgs_package() {
  # making and checking the packages: CPack's dependencies of the .deb
  # (dpkg-shlibdeps), the hardening flags (dpkg-buildflags), lintian,
  # AppStream's and the desktop entry's validators, man to format the man pages
  echo dpkg-dev file gzip lintian appstream desktop-file-utils man-db python3
}

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi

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

if [ "$list_only" -eq 1 ]; then
  printf '%s\n' "${wanted[@]}" | awk '!seen[$0]++'
  exit 0
fi

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps.sh: all packages present (${groups[*]})"
  exit 0
fi

read -r -a missing <<<"$(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++' | tr '\n' ' ')"

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: missing packages (${groups[*]}): ${missing[*]}" >&2
  echo "install-deps.sh: install them as root, for example:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "install-deps.sh: installing ${missing[*]}"
apt-get update -qq
# --no-remove: a package that would take another one away is refused, never forced.
apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}" >/dev/null
