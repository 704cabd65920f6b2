#!/usr/bin/env bash
# Smoke test of qelvo.exe as a person meets it: under Xvfb with a window
# manager and Wine, the window opens on a folder given on the command line,
# its File menu opens, a screenshot shows something, an edit marks the title
# and a quick save clears it, and a second start hands over to the first and
# ends by itself. Then closing ends the program.
# Then the window once more with its texts in English (QELVO_LANG=en).
#
# Usage: smoke.sh BUILD_DIR
# Needs DISPLAY (an X server with a window manager) and WINEPREFIX (warmed
# up, Japanese fonts linked), as scripts/test-win.sh sets them up.
set -uo pipefail
build=$(cd "${1:?usage: smoke.sh BUILD_DIR}" && pwd)
exe=$build/bin/qelvo.exe
: "${DISPLAY:?smoke.sh needs DISPLAY}" "${WINEPREFIX:?smoke.sh needs WINEPREFIX}"

passed=0
failed=0
check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    echo "smoke: PASS $name"
    passed=$((passed + 1))
  else
    echo "smoke: FAIL $name"
    failed=$((failed + 1))
  fi
}

# Waits up to $1 seconds for the command to succeed.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}

window_id() { xdotool search --onlyvisible --name '^Qelvo$' 2>/dev/null | head -1; }
has_window() { [ -n "$(window_id)" ]; }
# Sets window to the main window's id. A search can come back empty while
# other windows come and go on a busy display, so this is asked until it answers.
find_window() {
  window=$(window_id)
  [ -n "$window" ]
}
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# A menu is a visible window of the program without a name.
open_menus() {
  local id count=0
  for id in $(xdotool search --onlyvisible --class qelvo 2>/dev/null); do
    [ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ] && count=$((count + 1))
  done
  echo "$count"
}
menus_open() { [ "$(open_menus)" -ge "$1" ]; }
close_menus() {
  local tries
  for tries in 1 2 3; do
    menus_open 1 || return 0
    xdotool key Escape
    sleep 0.3
  done
}
# Screenshots of the window ($1), then with its File menu open ($2); the
# menu is closed again.
shoot_window_and_menu() {
  sleep 2  # the load worker fills tree and list
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  import -window root "$1"
  xdotool key --clearmodifiers alt+f
  within 5 menus_open 1
  sleep 0.3  # drawn
  import -window root "$2"
  close_menus
}
# Not blank: a screenshot of a window with text has many colours.
colours() { identify -format %k "$1" 2>/dev/null || echo 0; }
differs() {
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ "${diff%% *}" -gt 500 ] 2>/dev/null
}

# A small collection with Japanese names, loaded from the command line.
music=$build/smoke-music
rm -rf "$music"
mkdir -p "$music/Abbey Road" "$music/アルバム" "$music/The Band"
# The album's first file carries an ID3v1 tag (the last 128 bytes) with its year.
{
  printf 'audio'
  printf 'TAG%-30s%-30s%-30s%s%-30s\377' "Come Together" "The Beatles" "Abbey Road" 1969 ""
} >"$music/Abbey Road/01 Come Together.mp3"
printf 'audio' >"$music/Abbey Road/02 Something.mp3"
printf 'ID3' >"$music/アルバム/01 曲.mp3"
printf 'notes' >"$music/readme.txt"
target=$(winepath -w "$music" 2>/dev/null)

shot_window=$build/qelvo-smoke-window.png
shot_menu=$build/qelvo-smoke-menu.png
shot_saved=$build/qelvo-smoke-saved.png
rm -f "$shot_window" "$shot_menu" "$shot_saved"

# The options are told without a window; an unknown one is refused.
version=$(timeout 20 wine "$exe" --version 2>/dev/null | tr -d '\r')
# The project's version, as CMake's project() set it for this build.
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
check "--version prints the version ($version)" test "$version" = "qelvo $project_version"
timeout 20 wine "$exe" --help >"$build/qelvo-smoke-help.txt" 2>/dev/null
help_status=$?
check "--help ends with 0 (status $help_status) and prints the usage" \
  eval 'test "$help_status" -eq 0 && grep -q "qelvo \[" "$build/qelvo-smoke-help.txt"'
timeout 20 wine "$exe" --bogus >/dev/null 2>&1
check "an unknown option ends with 2" test $? -eq 2
check "no window was left by the options" eval '! has_window'

wine "$exe" "$target" >"$build/qelvo-smoke.log" 2>&1 &
first=$!
check "the window \"Qelvo\" appears" within 30 find_window
shoot_window_and_menu "$shot_window" "$shot_menu"
check "the screenshot is not blank ($shot_menu)" test "$(colours "$shot_menu")" -gt 16
check "the File menu opened over the window" differs "$shot_window" "$shot_menu"

# An edit marks the title; a quick save (Ctrl+S) clears the mark and tells
# its outcome in the status bar, which the screenshot shows.
title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
# The edit is a sort by name of the loaded folder, chosen from the Edit
# menu's Sort menu by its mnemonics: menu keys reach the window whichever
# control has the focus. Each key waits for the menu it opens, so that none
# is typed ahead on a busy machine. A sort that finds the order already sorted
# changes nothing, and the same sort again reverses it, so a second try
# always moves something.
edit_marks_title() {
  local attempt
  for attempt in 1 2 3 4; do
    close_menus
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    sleep 0.5
    xdotool key --clearmodifiers alt+e
    within 5 menus_open 1 || continue
    xdotool key s
    within 5 menus_open 2 || continue
    xdotool key n
    within 10 title_is '*Qelvo' && return 0
  done
  return 1
}
check "an edit marks the title (*Qelvo)" edit_marks_title
xdotool key ctrl+s
sleep 2
# Wine's drive may be one that keeps no order: its question is answered
# with the default button, Yes.
[ "$(xdotool getactivewindow 2>/dev/null)" != "$window" ] && xdotool key Return
check "the quick save leaves the title unmarked" within 30 title_is 'Qelvo'
sleep 1
import -window root "$shot_saved"
check "the screenshot after the save is not blank ($shot_saved)" test "$(colours "$shot_saved")" -gt 16

start=$SECONDS
timeout 20 wine "$exe" "$target" >>"$build/qelvo-smoke.log" 2>&1
second_status=$?
check "a second start ends by itself at once (status $second_status, $((SECONDS - start)) s)" \
  test "$second_status" -eq 0 -a $((SECONDS - start)) -le 10
check "the first instance is still there" within 5 eval 'running "$first" && has_window'

xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4
check "closing the window ends the program" within 15 ended "$first"
if running "$first"; then
  kill "$first" 2>/dev/null
  wait "$first" 2>/dev/null
fi

# The same window with its texts in English: it opens, and its File menu opens.
shot_window_en=$build/qelvo-smoke-window-en.png
shot_menu_en=$build/qelvo-smoke-menu-en.png
rm -f "$shot_window_en" "$shot_menu_en"
QELVO_LANG=en wine "$exe" "$target" >>"$build/qelvo-smoke.log" 2>&1 &
english=$!
check "the English window appears" within 30 find_window
shoot_window_and_menu "$shot_window_en" "$shot_menu_en"
check "the English File menu opened over the window" differs "$shot_window_en" "$shot_menu_en"
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4
check "closing the English window ends the program" within 15 ended "$english"
if running "$english"; then
  kill "$english" 2>/dev/null
  wait "$english" 2>/dev/null
fi

# The player's limits: with the index profile kept in the settings, the
# check (Tools, P) names what breaks it and the numbering (Tools, N) asks
# first; Escape answers its question, so nothing is renamed.
shot_check=$build/qelvo-smoke-player-check.png
shot_number=$build/qelvo-smoke-number-question.png
rm -f "$shot_check" "$shot_number"
wine reg add 'HKCU\Software\Qelvo\Sort' /v player /t REG_SZ /d index /f >/dev/null 2>&1
boxes() { xdotool search --onlyvisible --name '^Qelvo$' 2>/dev/null | wc -l; }
box_open() { [ "$(boxes)" -ge 2 ]; }
box_gone() { [ "$(boxes)" -le 1 ]; }
tools_item() {
  close_menus
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  sleep 0.3
  xdotool key --clearmodifiers alt+t
  within 5 menus_open 1 || return 1
  xdotool key "$1"
  within 10 box_open
}
wine "$exe" "$target" >>"$build/qelvo-smoke.log" 2>&1 &
players=$!
check "the window appears with the index profile" within 30 find_window
sleep 2
check "the check against the player shows its message" tools_item p
sleep 0.5
import -window root "$shot_check"
xdotool key Return
check "the check's message closes" within 10 box_gone
check "the numbering asks first" tools_item n
sleep 0.5
import -window root "$shot_number"
xdotool key Escape
check "the numbering's question closes" within 10 box_gone
sleep 1
check "no answer renames nothing" test -f "$music/readme.txt" -a -d "$music/Abbey Road"
check "the screenshots of the check and the question differ" differs "$shot_check" "$shot_number"
wine reg delete 'HKCU\Software\Qelvo\Sort' /v player /f >/dev/null 2>&1
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4
check "closing the window ends the program" within 15 ended "$players"
if running "$players"; then
  kill "$players" 2>/dev/null
  wait "$players" 2>/dev/null
fi

echo "smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
