#!/usr/bin/env bash
# The layering check on small trees: a clean one passes; each kind of fault
# fails and names the include.
set -u
checker=$(dirname "$0")/../../scripts/check-layers.py
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# tree NAME: a tree with one file per layer, each including the one below.
tree() {
  local at=$scratch/$1
  mkdir -p "$at"/{platform/posix,model,tags,ops,app/view,frontends/common,frontends/script,frontends/qt}
  echo '#pragma once' >"$at/platform/fs.h"
  echo '#pragma once' >"$at/platform/posix/collation.h"
  echo '#include "platform/fs.h"' >"$at/model/entry_table.h"
  echo '#include "model/entry_table.h"' >"$at/tags/year_tag.h"
  echo '#include "tags/year_tag.h"' >"$at/ops/scan.h"
  echo '#include "ops/scan.h"' >"$at/ops/folder_sort.h"
  echo '#include "ops/scan.h"' >"$at/app/view/status.h"
  echo '#include "app/view/status.h"' >"$at/frontends/common/menu_table.h"
  echo '#include "frontends/common/menu_table.h"' >"$at/frontends/script/main.cpp"
  echo '#include "frontends/common/menu_table.h"' >"$at/frontends/qt/window.h"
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

at=$(tree upward)
echo '#include "app/view/status.h"' >>"$at/model/entry_table.h"
expect fail upward 'model/entry_table.h:2: includes app/view/status.h, a layer above'

at=$(tree cycle)
echo '#include "ops/folder_sort.h"' >>"$at/ops/scan.h"
expect fail cycle 'cycle: ops/scan -> ops/folder_sort -> ops/scan'

at=$(tree backend)
echo '#include "platform/posix/collation.h"' >>"$at/app/view/status.h"
expect fail backend 'includes platform/posix/collation.h, a platform back end'

at=$(tree sibling)
echo '#include "frontends/qt/window.h"' >>"$at/frontends/script/main.cpp"
expect fail sibling 'includes frontends/qt/window.h, another front end'

at=$(tree port)
printf '#include "platform/fs.h"\nint Exists(const char16_t* p) { return fileServices->GetAttributes(p) != 0; }\n' \
  >"$at/app/view/status.cpp"
expect fail port 'app/view/status.cpp:2: calls the file port'

at=$(tree port_types)
printf '#include "platform/fs.h"\n// fileServices is asked by ops\nFsFailure failure;\n' >"$at/app/view/status.cpp"
expect pass port_types ''

at=$(tree stale_exception)
mkdir -p "$at/app/workers"
echo '#include "ops/scan.h"' >"$at/app/workers/recovery.cpp"
expect fail stale_exception 'app/workers/recovery.cpp: listed among'

[ $failures -eq 0 ]
