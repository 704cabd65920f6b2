#!/usr/bin/env bash
# The texts check on small trees: Japanese only in the catalogue passes; a
# Japanese text anywhere else in the program's code fails and names the line.
set -u
checker=$(dirname "$0")/../../scripts/check-texts.py
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

tree() {  # tree NAME: a catalogue with Japanese and English, code that uses it
  local at=$scratch/$1
  mkdir -p "$at"/{app/workers,frontends/win32,tests}
  echo 'TEXT(Saved, u"保存しました", u"Saved")' >"$at/app/texts.inc"
  echo 'ShowStatus(UiText(kTextSaved));' >"$at/app/workers/save_worker.cpp"
  echo 'Icon ICON "qelvo.ico"' >"$at/frontends/win32/qelvo.rc"
  echo 'EXPECT_EQ(status, "保存しました");' >"$at/tests/save_test.cpp"  # tests are not the program
  echo "$at"
}

expect() {  # expect pass|fail NAME PATTERN
  local want=$1 name=$2 pattern=$3 out status
  out=$(python3 "$checker" "$scratch/$name" 2>&1)
  status=$?
  if [ "$want" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL $name: expected a pass, got: $out"; failures=$((failures + 1)); return
  fi
  if [ "$want" = fail ] && { [ $status -eq 0 ] || ! grep -q -- "$pattern" <<<"$out"; }; then
    echo "FAIL $name: expected a fault matching '$pattern', got (status $status): $out"
    failures=$((failures + 1)); return
  fi
  echo "ok   $name"
}

tree clean >/dev/null
expect pass clean ''

at=$(tree literal)
echo 'ShowMessage(u"ファイル数が多すぎます", kBoxIconError);' >>"$at/app/workers/save_worker.cpp"
expect fail literal 'app/workers/save_worker.cpp:2:'

at=$(tree resource)
echo 'MENUITEM "開く(&O)...", 100' >>"$at/frontends/win32/qelvo.rc"
expect fail resource 'frontends/win32/qelvo.rc:2:'

at=$(tree blank)
printf 'const char16_t* kSpacer = u"\xe3\x80\x80";\n' >"$at/app/menu.h"  # an ideographic space alone
expect fail blank 'app/menu.h:1:'

at=$(tree fullwidth)
printf 'const char16_t* kButton = u"\xef\xbc\xbbSave\xef\xbc\xbd";\n' >"$at/frontends/win32/window.cpp"
expect fail fullwidth 'frontends/win32/window.cpp:1:'

[ $failures -eq 0 ]
