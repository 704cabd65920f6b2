#!/usr/bin/env bash
# Builds Qelvo and starts it, optionally on a drive or folder.
# Usage: run.sh [PATH]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh core
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target qelvo-script >/dev/null
# The headless front end: commands on standard input, one a line (see README).
if [ $# -gt 0 ]; then
  { printf 'launch %s\nwait\ntree\nstatus\n' "$1"; cat; } | build/release/bin/qelvo-script
else
  exec build/release/bin/qelvo-script
fi
