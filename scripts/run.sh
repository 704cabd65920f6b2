#!/usr/bin/env bash
# Builds Qelvo's desktop program and starts it, optionally on a drive or folder.
# Usage: run.sh [PATH]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh core qt
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELVO_QT=ON >/dev/null
cmake --build build/release -j"$(nproc)" --target qelvo qelvo-script >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: qelvo needs a graphical display (DISPLAY is not set)." >&2
  echo "run.sh: without one, build/release/bin/qelvo-script runs the program from a script (see README)." >&2
  exit 1
fi
exec build/release/bin/qelvo "$@"
