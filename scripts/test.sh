#!/usr/bin/env bash
# Builds Qelvo and runs every test: the suite in a release build (unit,
# end-to-end on real exFAT and FAT32 images, the Qt window), the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows
# program's tests under Wine, the release packages built and checked
# (lintian, a scratch-root install, the metadata validators, the Windows zip),
# the tag parser's fuzz target for a bounded time, and the benchmarks (which
# print their ratios). Installs what is missing first (Debian 12, as root).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
jobs=$(nproc)

bash scripts/install-deps.sh core qt vm win build runtime cross package

echo "== release build and tests"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELVO_QT=ON >/dev/null
cmake --build build/release -j"$jobs" >/dev/null
(cd build/release && ctest --output-on-failure -j"$jobs" --timeout 900)

echo "== sanitizer build and tests"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DQELVO_SANITIZE=ON -DQELVO_BENCH=OFF -DQELVO_QT=ON >/dev/null
cmake --build build/asan -j"$jobs" >/dev/null
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" --timeout 1800)

echo "== Windows program, cross-built and run under Wine"
bash scripts/test-win.sh

echo "== packages: built by scripts/package.sh into build/packages, then checked"
package_failed=0
bash scripts/package.sh
bash scripts/check-packages.sh || package_failed=1

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing"
  bash scripts/fuzz.sh 60
fi

echo "== benchmarks"
# Ratios are printed, never asserted; a benchmark that crashes or cannot run fails the run.
bench_failed=0
: >build/bench-ratios.txt
for bench in build/release/bin/*-bench; do
  [ -x "$bench" ] || continue
  echo "-- $(basename "$bench")"
  set +e
  "$bench" --benchmark_min_time=1 >build/bench-output.txt 2>&1
  status=$?
  set -e
  grep -vE '^\*\*\*WARNING' build/bench-output.txt || true
  grep -E 'goal: ' build/bench-output.txt | sed "s/^/$(basename "$bench")\t/" >>build/bench-ratios.txt || true
  # A run skipped with an error ("ERROR OCCURRED") could not measure what it names.
  if [ "$status" -ne 0 ] || grep -q 'ERROR OCCURRED' build/bench-output.txt; then
    echo "benchmark $(basename "$bench") failed (status $status)" >&2
    bench_failed=1
  fi
done
echo "== benchmark ratios (each against its baseline in the same run)"
column -t -s "$(printf '\t')" build/bench-ratios.txt || cat build/bench-ratios.txt
cd "$top"
[ "$package_failed" -eq 0 ] || echo "the packages' checks failed (above)" >&2
[ "$bench_failed" -eq 0 ] && [ "$package_failed" -eq 0 ]
