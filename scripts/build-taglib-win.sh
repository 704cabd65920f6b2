#!/usr/bin/env bash
# Builds TagLib for the Windows program from Debian's own source package:
# cross-compiled with mingw-w64 as a static library without zlib (so that
# qelvo.exe stays one self-contained file), installed into build/win-taglib.
# Kept there: it runs again only when the source version differs. Needs root
# the first time (a deb-src entry for the same archive, apt-get update).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
prefix=$top/build/win-taglib
work=$top/build/win-taglib-src
sources=/etc/apt/sources.list.d/qelvo-src.sources

bash scripts/install-deps.sh cross

# The source of the same archive the binary packages come from.
if ! apt-cache showsrc taglib >/dev/null 2>&1 || [ -z "$(apt-cache showsrc taglib 2>/dev/null)" ]; then
  if [ ! -e "$sources" ]; then
    echo "build-taglib-win: adding $sources"
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    cat >"$sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  fi
  apt-get update -qq
fi
version=$(apt-cache showsrc taglib | awk '/^Version:/ {print $2; exit}')
if [ -f "$prefix/version" ] && [ "$(cat "$prefix/version")" = "$version" ] && [ -f "$prefix/lib/libtag.a" ]; then
  echo "build-taglib-win: TagLib $version already built in $prefix"
  exit 0
fi

echo "build-taglib-win: building TagLib $version with mingw-w64"
rm -rf "$work" "$prefix"
mkdir -p "$work"
(cd "$work" && apt-get source -qq taglib >/dev/null 2>&1) || (cd "$work" && apt-get source taglib)
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'taglib-*' | head -n 1)
[ -n "$source_dir" ] || { echo "build-taglib-win: no source unpacked in $work" >&2; exit 1; }
cmake -S "$source_dir" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DWITH_ZLIB=OFF -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF \
  -DCMAKE_CXX_FLAGS="-I/usr/include/utf8cpp" >"$work/configure.log"
# Debian's source takes the header-only utfcpp from libutfcpp-dev (the win group).
cmake --build "$work/build" -j6 >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log"
echo "$version" >"$prefix/version"
echo "build-taglib-win: TagLib $version in $prefix"
