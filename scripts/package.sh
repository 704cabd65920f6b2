#!/usr/bin/env bash
# Makes Qelvo's release packages and leaves them in build/packages/:
#   qelvo_VERSION_ARCH.deb              Debian package (CPack, shlibdeps)
#   qelvo-VERSION-linux-x86_64.tar.gz   the same files, to unpack under a prefix
#   qelvo-VERSION-windows-x86_64.zip    qelvo.exe (stripped), LICENSE.txt, README-windows.txt
# The Linux build is a release build with Debian's hardening flags; the Windows
# program is a plain mingw-w64 cross-build (no Wine). The version is the one of
# project(VERSION) in CMakeLists.txt. scripts/check-packages.sh checks them.
# Installs what is missing first (Debian 12, as root).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=$top/build/packages
jobs=$(nproc)

bash scripts/install-deps.sh build runtime cross package

rm -rf "$out"
mkdir -p "$out"

echo "== Linux release build (build/package-linux)"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build/package-linux -DCMAKE_BUILD_TYPE=Release -DQELVO_QT=ON -DQELVO_TESTS=OFF -DQELVO_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build/package-linux -j"$jobs" >/dev/null
[ -x build/package-linux/bin/qelvo ] || { echo "package.sh: qelvo was not built (Qt 6 missing?)" >&2; exit 1; }
(cd build/package-linux && cpack -B "$out" >/dev/null)

echo "== Windows release cross-build (build/package-win)"
bash scripts/build-taglib-win.sh
cmake -S . -B build/package-win -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQELVO_TESTS=OFF -DQELVO_BENCH=OFF >/dev/null
cmake --build build/package-win -j"$jobs" --target qelvo >/dev/null
(cd build/package-win && cpack -B "$out" >/dev/null)

rm -rf "$out/_CPack_Packages"
echo "== packages in build/packages"
(cd "$out" && ls -l -- *.deb *.tar.gz *.zip)
