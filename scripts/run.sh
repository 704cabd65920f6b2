#!/usr/bin/env bash
# Builds Qelvo's desktop program and starts it, optionally on a drive or folder.
# Usage: run.sh [PATH]
# Installs only what the window needs to build and run (no test toolchain);
# without root that works when it is all there, and otherwise the missing
# packages are named. Builds qelvo alone, in build/app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build runtime
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELVO_QT=ON -DQELVO_TESTS=OFF -DQELVO_BENCH=OFF >/dev/null
cmake --build build/app -j"$(nproc)" --target qelvo >/dev/null
if [ ! -x build/app/bin/qelvo ]; then
  echo "run.sh: qelvo was not built (is Qt 6 installed? bash scripts/install-deps.sh build)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: qelvo needs a graphical display (DISPLAY is not set)." >&2
  echo "run.sh: without one, qelvo-script runs the program from a script (see README)." >&2
  exit 1
fi
exec build/app/bin/qelvo "$@"
