#!/usr/bin/env bash
# Fuzzes the tag readers (the MP3 parser, and TagLib's readers of the other
# formats through the audio readers' entry points) and the script line reader
# under AddressSanitizer and UndefinedBehaviorSanitizer, for a bounded time in
# all (seconds, default 60, shared between the two), from seeds made by the
# test code, real audio files of every format made by ffmpeg and mutagen, and
# a few real script lines. TagLib is Debian's library, not instrumented: its
# crashes are caught, its branches do not guide the fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
each=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))
out=build/fuzz
mkdir -p "$out/corpus" "$out/seeds" "$out/script_corpus" "$out/audio_seeds"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
clang++ "${flags[@]}" \
  tags/id3_frames.cpp tags/year_tag.cpp tags/track_tag.cpp tags/audio_tags.cpp tags/taglib_tags.cpp model/entry_table.cpp model/paths.cpp platform/fs.cpp platform/text_common.cpp \
  platform/name_codec.cpp platform/posix/text_icu.cpp platform/posix/collator_cache.cpp platform/posix/fs_posix.cpp \
  platform/posix/regular_file.cpp platform/posix/fat_directory_reader.cpp \
  tests/fuzz/year_tag_fuzz.cpp $(pkg-config --cflags --libs icu-uc icu-i18n taglib) -o "$out/year_tag_fuzz"
clang++ "${flags[@]}" \
  frontends/script/script_reader.cpp frontends/script/script_record.cpp frontends/common/message_boxes.cpp \
  tests/fuzz/script_line_fuzz.cpp -o "$out/script_line_fuzz"
clang++ -std=c++20 -I. tests/fuzz/make_seeds.cpp -o "$out/make_seeds"
"$out/make_seeds" "$out/seeds"
/usr/bin/python3 tests/support/make_audio_files.py "$out/audio_seeds"
rm -f "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*

# Runs one fuzz target on its corpus and seeds.
run() {
  local target=$1
  shift  # the corpus, then the seed folders
  echo "-- $target, $each s"
  ASAN_OPTIONS=detect_leaks=1 "$out/$target" -max_total_time="$each" -print_final_stats=1 \
    -artifact_prefix="$out/" \
    "$@" 2>&1 | grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|Done' || true
}
run year_tag_fuzz "$out/corpus" "$out/seeds" "$out/audio_seeds" tests/fuzz/tag_seeds
run script_line_fuzz "$out/script_corpus" tests/fuzz/script_seeds
# A crash leaves a crash-*, leak-*, timeout-* or oom-* file; any one of them fails the run.
for artifact in "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*; do
  if [ -e "$artifact" ]; then
    echo "fuzz: a parser failed on the inputs above ($artifact)" >&2
    exit 1
  fi
done
