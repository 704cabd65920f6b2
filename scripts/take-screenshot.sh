#!/usr/bin/env bash
# Takes the screenshot that the AppStream metainfo shows: the real Qt window,
# in English, under Xvfb with openbox, on a small memory card's worth of
# albums, into packaging/screenshots/main-window.png (committed).
# Usage: take-screenshot.sh [BUILD_DIR [LANGUAGE [PNG [DPI [ACTION]]]]]   (default build/release,
# en, the metainfo's screenshot, 96, load; qelvo built in BUILD_DIR; LANGUAGE en or ja; ACTION
# save: the Qt window sorts by name and saves before the shot, so that its outcome shows; the
# card is a plain folder, which lists its entries in its own order after the save, as the
# outcome says)
# A BUILD_DIR of the Windows build (bin/qelvo.exe, test-win.sh's build/win)
# shows qelvo.exe under Wine at DPI (144: 150 % scaling), after a sort by
# name and a quick save, so that the status bar shows the save's outcome.
# Needs Xvfb, openbox, xdotool and ImageMagick (install-deps.sh qt win).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
language=${2:-en}
shot=${3:-$PWD/packaging/screenshots/main-window.png}
dpi=${4:-96}
action=${5:-load}
windows=
[ -f "$build/bin/qelvo.exe" ] && windows=1
scratch=$(mktemp -d /tmp/qelvo-shot.XXXXXX)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
  [ -n "$windows" ] && [ -d "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  for pid in $app_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The card: albums with an ID3v1 year on their first track, loose files after them.
card="$scratch/SD CARD"
id3v1() {  # id3v1 TITLE ARTIST ALBUM YEAR
  printf 'TAG%-30.30s%-30.30s%-30.30s%-4.4s%-30.30s\377' "$1" "$2" "$3" "$4" ""
}
album() {  # album FOLDER ARTIST YEAR TRACK...
  local folder=$1 artist=$2 year=$3
  shift 3
  mkdir -p "$card/$folder"
  local n=1
  for track in "$@"; do
    { head -c 2048 /dev/zero; id3v1 "$track" "$artist" "$folder" "$year"; } >"$card/$folder/$(printf '%02d' $n) $track.mp3"
    n=$((n + 1))
  done
}
album "Blue Harbour" "The Lanterns" 1971 "Morning Tide" "Salt Road" "Lighthouse"
album "City Lights" "Mara Quell" 1984 "Neon" "Last Train" "Avenue"
album "A Winter Journey" "Orchestra Nova" 1998 "Prelude" "Snowfield"
album "Summer Sessions" "The Lanterns" 2003 "Open Window" "Heat"
album "Live at the Old Mill" "Mara Quell" 2011 "Intro" "Neon (live)"
mkdir -p "$card/Podcasts"
printf 'notes' >"$card/readme.txt"

# Sizes in pixels at 96 DPI, scaled to DPI.
scaled() { echo $(($1 * dpi / 96)); }
# Waits for the window (up to TRIES × 0.2 s) into $window.
find_window() {
  window=
  for _ in $(seq "$1"); do
    window=$(xdotool search --onlyvisible --name '^Qelvo$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "take-screenshot.sh: the window did not show" >&2; exit 1; }
}
place_window() {
  xdotool windowsize "$window" "$(scaled 820)" "$(scaled 520)"
  xdotool windowmove "$window" 40 40
}
# Edit > Sort > By name, then File > Save (Quick): a question about the
# drive is answered with its default button, Yes.
sort_and_save() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+e; sleep 0.5
  xdotool key s; sleep 0.5
  xdotool key n; sleep 1
  xdotool key --clearmodifiers ctrl+s; sleep 2
  [ "$(xdotool getactivewindow 2>/dev/null)" != "$window" ] && xdotool key Return
  sleep 3
}
shoot() {
  import -window root -crop "$(($(scaled 820) + 16))x$(($(scaled 520) + 40))+36+14" +repage "$scratch/shot.png"
  convert "$scratch/shot.png" -strip "$shot"
  echo "take-screenshot.sh: $shot"
}
Xvfb -displayfd 3 -screen 0 "$(scaled 1024)x$(scaled 640)x24" -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$scratch/display")
export DISPLAY
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1
if [ -n "$windows" ]; then
  # A fresh Wine prefix in Japanese (code page 932) with the IPA font for
  # Japanese text; the card as drive E:.
  export HOME=$scratch/home WINEPREFIX=$scratch/prefix WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  mkdir -p "$HOME"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  wineserver -p
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k  # the DPI is read when Wine starts
  wineserver -w
  ln -sfn "$card" "$WINEPREFIX/dosdevices/e:"
  QELVO_LANG=$language wine "$build/bin/qelvo.exe" 'E:\' >/dev/null 2>&1 &
  app_pid=$!
  find_window 150
  # The size is set once the window has settled at its DPI, and again before the shot.
  sleep 1
  place_window
  sleep 3
  sort_and_save
  place_window
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  sleep 1
  shoot
  exit 0
fi
mkdir -p "$scratch/runtime" && chmod 700 "$scratch/runtime"
# The card as a user's desktop mounts it: /media/SD CARD, in a mount namespace
# of its own where /media is an empty tmpfs (root), else where it was made.
shown=$card
run_in_media() { "$@"; }
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  shown="/media/SD CARD"
  run_in_media() {
    unshare --mount --propagation private -- sh -c \
      'mount -t tmpfs media /media && mkdir "/media/SD CARD" && cp -a "$0"/. "/media/SD CARD"/ && exec "$@"' "$card" "$@"
  }
fi
QT_SCALE_FACTOR=$(awk "BEGIN { print $dpi / 96 }") \
XDG_RUNTIME_DIR=$scratch/runtime QELVO_LANG=$language LANG=en_US.UTF-8 LC_ALL=C.UTF-8 QELVO_CONFIG=$scratch/qelvo.conf \
  XDG_CACHE_HOME=$scratch/cache run_in_media "$build/bin/qelvo" "$shown" >/dev/null 2>&1 &
app_pid=$!
find_window 100
place_window
sleep 3  # the load, posted at start, is shown
[ "$action" = save ] && sort_and_save
shoot
