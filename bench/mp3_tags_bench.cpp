// MP3 through TagLib against the program's own ID3 readers, in the same run:
// whether TagLib gives the documented results (ID3v2.2 to 2.4 and ID3v1, as
// the README and the year reader's rules say) and whether it is as fast.
// Both read through the same file services. 1,000 files, each a 4 KiB
// ID3v2.3 tag (year and track) before 5 MB of audio, as an album's tracks.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/entry_table.h"
#include "support/id3_bytes.h"
#include "tags/audio_format.h"
#include "tags/taglib_tags.h"
#include "tags/track_tag.h"
#include "tags/year_tag.h"

namespace {
using namespace id3;

constexpr int kFiles = 1000;
constexpr size_t kTagBytes = 4096;
std::filesystem::path root;
// Full path of track i at index i. Its table entry is 1 + i, because the root takes entry 0.
std::vector<std::u16string> paths;

// The filler holds no 0xFF byte, so it cannot look like an MPEG frame sync.
Bytes Audio(size_t n) { return Fill(n, 0x55); }

void WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ---- The documented results, case by case

struct DocumentedCase {
  // Names the case in the printed table; the expected values follow the bytes, with an empty year
  // or a 0 where no value is to be found.
  const char* what;
  Bytes content;
  const char16_t* year;  // as the program's rules give it
  int32_t track, disc;
};

std::vector<DocumentedCase> DocumentedCases() {
  // Also serves the short-year case: after the three characters 200 comes this frame, whose id
  // TALB supplies the fourth, hence the expected 200T.
  const Bytes album = Frame(3, "TALB", Ansi("Album"));
  // 600,000 bytes are more than 512 KiB (524,288), so a year frame placed after this picture
  // starts past that limit.
  Bytes bigPicture = Frame(2, "PIC", Fill(600000, 0x11));
  // Sizes matter in the hand-made cases. The ID3v1.1 block is 3 + 122 + 3 = 128 bytes, with the
  // zero byte that marks a track number just before the 14. The extended header's size of 6 leaves
  // out its own four bytes, so it takes up 10 in all.
  return {
      {"v2.3 TYER, ANSI", Tag(3, 0, album + YearFrame(3, Ansi("1999"))) + Audio(64), u"1999", 0, 0},
      {"v2.3 TYER, UTF-16 big-endian", Tag(3, 0, YearFrame(3, Utf16(u"2004", true))), u"2004", 0, 0},
      {"v2.3 TYER, UTF-16 little-endian", Tag(3, 0, YearFrame(3, Utf16(u"2004", false))), u"2004", 0, 0},
      {"v2.2 TYE", Tag(2, 0, YearFrame(2, Ansi("1987"))), u"1987", 0, 0},
      {"v2.4 TDRC with a date", Tag(4, 0, FrameV24("TDRC", Bytes{3} + Text("2010-05-01"))), u"2010", 0, 0},
      {"v2.3 unsynchronised", Tag(3, 0x80, Unsync(Frame(3, "APIC", Bytes{0xFF, 0x00, 0xFF, 0xE0, 1}) +
                                                  YearFrame(3, Ansi("1995")))),
       u"1995", 0, 0},
      {"v2.3 extended header of size 6", Tag(3, 0x40, BigEndian(6, 4) + Fill(6) + YearFrame(3, Ansi("1980"))),
       u"1980", 0, 0},
      {"v2.3 without a year, ID3v1 with one: no year",
       Tag(3, 0, album) + Audio(64) + Id3v1("1975"), u"", 0, 0},
      {"ID3v1 alone, year \"99  \"", Audio(300) + Id3v1("99  "), u"99", 0, 0},
      {"v2.2 year frame past 512 KiB: not found", Tag(2, 0, bigPicture + YearFrame(2, Ansi("1970"))), u"", 0, 0},
      {"year frame shorter than four characters: the bytes after it count",
       Tag(3, 0, YearFrame(3, Ansi("200")) + album), u"200T", 0, 0},
      {"v2.3 TRCK 3/12, TPOS 2/2",
       Tag(3, 0, Frame(3, "TRCK", Ansi("3/12")) + Frame(3, "TPOS", Ansi("2/2"))) + Audio(64), u"", 3, 2},
      {"v2.2 TRK and TPA", Tag(2, 0, Frame(2, "TRK", Ansi("5/9")) + Frame(2, "TPA", Ansi("1"))), u"", 5, 1},
      {"ID3v1.1 track byte", Audio(300) + Text("TAG") + Fill(122, ' ') + Bytes{0, 14, 12}, u"", 14, 0},
      {"ID3v2 version 5 with an ID3v1 year: no year", Header(5, 0, 20) + Fill(20) + Audio(64) + Id3v1("1960"), u"", 0,
       0},
  };
}

// Prints, case by case, whether TagLib gives what the rules give; returns the cases it differs on.
int CompareOnDocumentedCases() {
  // Counts only TagLib's differences; a difference of the program's own readers shows in the
  // printed line alone.
  int differ = 0;
  const std::vector<DocumentedCase> cases = DocumentedCases();
  for (const DocumentedCase& c : cases) {
    // One file name serves every case, each write replacing the content of the case before.
    const std::filesystem::path file = root / "case.mp3";
    WriteFile(file, c.content);
    // The table starts afresh for each case, so no year from the last one remains and the file is
    // always entry 1 under the root, entry 0.
    ResetEntryStorage();
    entryCount = 0;
    AddEntry(root.u16string().c_str(), -1, 1);
    const int32_t entry = AddEntry(u"case.mp3", 0, 0);
    // The year reader leaves its result in the table entry, while the track reader returns its
    // own; both are compared below with what TagLib puts into tags.
    ReadYearTag(entry);
    const TrackNumber own = ReadTrackTag(entry);
    AudioTags tags;
    ReadTagLibTags(file.u16string().c_str(), kMp3Audio, &tags);
    // The years are compared as whole strings, so a stray trailing space or a date not cut to its
    // year counts as a difference.
    const bool ownRight = std::u16string(EntryTable[entry]->year) == c.year && own.track == c.track && own.disc == c.disc;
    const bool tagLibRight = std::u16string(tags.year) == c.year && tags.number.track == c.track &&
                             tags.number.disc == c.disc;
    if (!tagLibRight) ++differ;
    std::printf("  %-70s own readers %s, TagLib %s\n", c.what, ownRight ? "as documented" : "DIFFER",
                tagLibRight ? "as documented" : "differs");
  }
  // With 15 cases and 2 differences this prints 13 of 15.
  std::printf("TagLib gives the documented MP3 results in %d of %zu cases\n", int(cases.size()) - differ,
              cases.size());
  return differ;
}

// ---- Speed

void MakeFiles() {
  Bytes body = YearFrame(3, Ansi("1999")) + Frame(3, "TRCK", Ansi("3/12"));
  // The body is padded with zeros to 4,086 bytes, which with the 10-byte tag header makes the
  // 4,096 of kTagBytes.
  body.resize(kTagBytes - 10, 0);
  const Bytes tag = Tag(3, 0, body);
  for (int i = 0; i < kFiles; ++i) {
    const std::filesystem::path file = root / ("track " + std::to_string(i) + ".mp3");
    WriteFile(file, tag);
    std::filesystem::resize_file(file, 5'000'000);  // the audio: a hole, read as zeros
  }
}

// Fills the table and paths in the same order, which the timed readers rely on: they use entry 1 +
// i and paths[i] for the same file. The files themselves must already have been written by
// MakeFiles.
void LoadEntries() {
  ResetEntryStorage();
  entryCount = 0;
  AddEntry(root.u16string().c_str(), -1, 1);
  paths.clear();
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "track " + std::to_string(i) + ".mp3";
    // Widening char by char is enough because these names are plain ASCII.
    AddEntry(std::u16string(name.begin(), name.end()).c_str(), 0, 0);
    paths.push_back((root / name).u16string());
  }
}

struct Timing {
  // Starts far above any real pass, so the first measured time replaces it.
  double fastest = 1e9;
  void Add(double seconds) { fastest = std::min(fastest, seconds); }
};
Timing ownYear, ownTrack, tagLib;

// One benchmark iteration is a pass over all kFiles files. The pass is also timed here, apart from
// the library's own figures, so that main can form ratios from the fastest passes.
template <typename Read>
void Timed(benchmark::State& state, Timing& timing, Read read) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFiles; ++i) read(i);
    timing.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_OwnYearReader(benchmark::State& state) {
  Timed(state, ownYear, [](int i) {
    // Empties the year left by the pass before, so that each pass starts from the same state.
    EntryTable[1 + i]->year[0] = 0;
    ReadYearTag(1 + i);
    benchmark::DoNotOptimize(EntryTable[1 + i]->year[0]);
  });
}
void BM_OwnTrackReader(benchmark::State& state) {
  // The result is returned and not stored in the entry, so it must be kept from being optimised
  // away.
  Timed(state, ownTrack, [](int i) { benchmark::DoNotOptimize(ReadTrackTag(1 + i)); });
}
void BM_TagLibYearAndTrack(benchmark::State& state) {
  Timed(state, tagLib, [](int i) {
    // Fresh tags for each file, so nothing carries over from the one before.
    AudioTags tags;
    benchmark::DoNotOptimize(ReadTagLibTags(paths[i].c_str(), kMp3Audio, &tags));
  });
}
BENCHMARK(BM_OwnYearReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnTrackReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagLibYearAndTrack)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/qelvo-mp3-tags-bench-XXXXXX";
  root = mkdtemp(pattern);
  // Has to come before LoadEntries: it resets the table for each case and leaves only two entries,
  // while the timed readers need all 1,001.
  CompareOnDocumentedCases();
  MakeFiles();
  LoadEntries();
  benchmark::Initialize(&argc, argv);
  // Fills the three timings that the ratios below divide. If TagLib took 30 ms and each own reader
  // 20 ms, they would print as 1.50, 1.50 and 0.75.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The sorts read the year or the track, the folder year only the year;
  // TagLib reads both at once, so it is set against each and against both.
  std::printf("TagLib (year and track at once) / own year reader: %.2f, / own track reader: %.2f, / both own readers: "
              "%.2f, fastest runs (goal: at most 1.0 against each, for MP3 to be read through TagLib)\n",
              tagLib.fastest / ownYear.fastest, tagLib.fastest / ownTrack.fastest,
              tagLib.fastest / (ownYear.fastest + ownTrack.fastest));
  // Takes away the tracks and the last case.mp3 along with the folder.
  std::filesystem::remove_all(root);
  return 0;
}
