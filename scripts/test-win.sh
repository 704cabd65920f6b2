#!/usr/bin/env bash
# Cross-builds qelvo.exe and the tests with mingw-w64 into build/win and runs
# them under Wine: the core's unit tests on the Win32 back ends, the Win32
# back ends' own tests, the window's tests under Xvfb, then the smoke test of
# qelvo.exe with a screenshot. Wine runs in Japanese (ANSI code page 932) in
# a fresh prefix and home folder under /tmp, removed at the end.
# Installs what is missing first (Debian 12, as root).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$top/build/win
jobs=$(nproc)

bash scripts/install-deps.sh win

# Wine takes its ANSI code page from the locale.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "== generating the ja_JP.UTF-8 locale"
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

scratch=$(mktemp -d /tmp/qelvo-win.XXXXXX)
xvfb_pid=
wm_pid=
target_drive=
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
  [ -n "$target_drive" ] && rm -rf "$target_drive"
}
trap cleanup EXIT

echo "== TagLib for Windows (build/win-taglib, from Debian's source package)"
bash scripts/build-taglib-win.sh

echo "== cross build (build/win)"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELVO_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

export HOME=$scratch/home
export WINEPREFIX=$scratch/prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
mkdir -p "$HOME"

echo "== display (Xvfb and openbox)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")
openbox >"$scratch/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
echo "display $DISPLAY"

# Every Wine process, the first included, has the display: Wine keeps the
# desktop that its first process found.
echo "== Wine prefix"
start=$SECONDS
wineboot -i >/dev/null 2>&1
wineserver -w  # the first start has settled
wineserver -p  # then kept up between the many short runs, until cleanup
# Japanese text in the default UI font (Tahoma) through the IPA font.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
  /v Tahoma /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1
echo "Wine $(wine --version 2>/dev/null) ready in $((SECONDS - start)) s, $WINEPREFIX"

# A folder link for the back end's test: Wine shows it as a reparse point.
mkdir -p "$scratch/links/target"
: >"$scratch/links/target/inside"
ln -s "$scratch/links/target" "$scratch/links/link"
QELVO_WIN_LINK_FOLDER=$(winepath -w "$scratch/links" 2>/dev/null)
export QELVO_WIN_LINK_FOLDER

# Two drives of their own for the saves' tests: a complete save needs a
# drive's root as its target and another drive, with room for everything on
# the target drive, for its temporary folder. The target is in memory (its
# file system holds next to nothing); without one the tests say so and skip.
if [ -d /dev/shm ] && [ -w /dev/shm ] && target_drive=$(mktemp -d /dev/shm/qelvo-drive.XXXXXX); then
  mkdir -p "$scratch/drive-other"
  ln -sfn "$target_drive" "$WINEPREFIX/dosdevices/m:"
  ln -sfn "$scratch/drive-other" "$WINEPREFIX/dosdevices/n:"
  export QELVO_WIN_TARGET_DRIVE='M:\' QELVO_WIN_OTHER_DRIVE='N:\'
fi

status=0
# One self-contained program: TagLib and the runtimes are linked in, so
# qelvo.exe imports nothing but the system's own DLLs.
echo "== qelvo.exe imports only system DLLs"
bash scripts/check-win-imports.sh "$build/bin/qelvo.exe" || status=1

# Real audio files of every format, made here by Debian's tools, read by the
# tag readers under Wine (the same files the Linux tests make for themselves).
/usr/bin/python3 tests/support/make_audio_files.py "$scratch/audio"
QELVO_AUDIO_FILES=$(winepath -w "$scratch/audio" 2>/dev/null)
export QELVO_AUDIO_FILES

echo "== tests under Wine"
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 300) || status=1

# The window's layout once more at 150 % scaling (144 DPI), as a laptop's
# screen is set; the DPI goes back before the smoke test.
echo "== the window's layout at 144 DPI"
dpi_key='HKCU\Control Panel\Desktop'
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
dpi_status=0
QELVO_EXPECT_DPI=144 wine "$build/bin/qelvo-win32-window-tests.exe" \
  --gtest_filter='MainWindowTest.LayoutFollowsTheClientSize' >"$scratch/dpi.log" 2>&1 || dpi_status=$?
tr -d '\r' <"$scratch/dpi.log" | grep -vE '^(Note|\[-|\[=)' || true
[ "$dpi_status" -eq 0 ] || status=1
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

echo "== smoke test of qelvo.exe"
bash tests/win32/smoke.sh "$build" || status=1
echo "screenshots: $build/qelvo-smoke-window.png $build/qelvo-smoke-menu.png (and -en.png: in English)"
exit $status
