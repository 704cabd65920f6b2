#!/usr/bin/env bash
# Fuzzes the MP3 tag parser under AddressSanitizer and UndefinedBehaviorSanitizer
# for a bounded time (seconds, default 60), from seeds made by the test code.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz
mkdir -p "$out/corpus" "$out/seeds"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
  tags/year_tag.cpp model/entry_table.cpp model/paths.cpp platform/fs.cpp platform/text_common.cpp \
  platform/name_codec.cpp platform/posix/text_icu.cpp platform/posix/fs_posix.cpp \
  tests/fuzz/year_tag_fuzz.cpp $(pkg-config --libs icu-uc icu-i18n) -o "$out/year_tag_fuzz"
clang++ -std=c++20 -I. tests/fuzz/make_seeds.cpp -o "$out/make_seeds"
"$out/make_seeds" "$out/seeds"
rm -f "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*
ASAN_OPTIONS=detect_leaks=1 "$out/year_tag_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$out/" \
  "$out/corpus" "$out/seeds" 2>&1 | grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|Done' || true
# A crash leaves a crash-* or leak-* file and a non-zero status above; make it fail here.
if ls "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-* >/dev/null 2>&1; then
  echo "fuzz: the parser failed on the inputs above" >&2
  exit 1
fi
