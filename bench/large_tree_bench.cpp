// A tree of 200,101 entries (100 artists of 40 albums of 49 tracks), past
// the 50,000 a fixed table once held: loaded, batch sorted by name and quick
// saved, each run one program start. Prints the time of a run (median of the
// runs, with their count), the peak memory the first run took and the
// table's own size (records, names and slots), so that the memory beyond the
// table shows.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/entry_table.h"
#include "support/in_process.h"
#include "frontends/script/script_state.h"

namespace {
constexpr int kArtists = 100, kAlbums = 40, kTracks = 49;
constexpr int32_t kEntries = 1 + kArtists * (1 + kAlbums * (1 + kTracks));
constexpr int kRuns = 3;

// Made in reverse so that the listing's order is not already the sorted one.
std::string MakeTree() {
  char pattern[] = "/tmp/qelvo-bench-XXXXXX";
  const std::string root = mkdtemp(pattern);
  for (int artist = kArtists - 1; artist >= 0; --artist) {
    const std::string artistPath = root + "/artist " + std::to_string(artist);
    std::filesystem::create_directory(artistPath);
    for (int album = kAlbums - 1; album >= 0; --album) {
      const std::string path = artistPath + "/album " + std::to_string(album);
      std::filesystem::create_directory(path);
      for (int track = kTracks - 1; track >= 0; --track)
        ::close(::open((path + "/" + std::to_string(track) + " track.mp3").c_str(), O_CREAT | O_WRONLY, 0644));
    }
  }
  return root;
}

// The machine's file system keeps no written order, so what the save can
// show there is that nothing was lost: every entry is still in the tree.
bool NothingLost(const std::string& root) {
  int32_t count = 1;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    (void)entry;
    ++count;
  }
  return count == kEntries;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
}  // namespace

int main() {
  InstallScriptWidgets();
  const std::string root = MakeTree();
  RunScriptInProcess("");  // warm up: the collator and the first program start
  // Load, batch sort by name (110) and quick save (101). The tree is on the
  // machine's own file system, so the save first asks whether to go on: yes.
  const std::string script = "launch " + root + "\nwait\ncommand 110\nwait\nanswer yes\ncommand 101\nwait\n";
  // The peak after each phase, in a first pass of its own: the load alone,
  // then the load and sort (the memory a phase adds shows against the one before).
  const long start = PeakKilobytes();
  RunScriptInProcess("launch " + root + "\nwait\n");
  const long loadKilobytes = PeakKilobytes() - start;
  const int64_t tableBytes = EntryStorageBytes();  // its slots' earlier arrays included
  RunScriptInProcess("launch " + root + "\nwait\ncommand 110\nwait\n");
  const long sortKilobytes = PeakKilobytes() - start;
  std::vector<double> seconds;
  long grownKilobytes = 0;
  bool whole = true;
  for (int run = 0; run < kRuns; ++run) {
    const auto begun = std::chrono::steady_clock::now();
    const InProcessRun done = RunScriptInProcess(script);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
    if (run == 0) grownKilobytes = PeakKilobytes() - start;
    if (entryCount != kEntries || done.Records("message").size() != 1 || !NothingLost(root)) {
      whole = false;
      std::fprintf(stderr, "run %d: %d entries; %s\n", run, entryCount, done.Text().c_str());
    }
  }
  std::sort(seconds.begin(), seconds.end());
  const double tableMiB = static_cast<double>(tableBytes) / (1024 * 1024);
  const double grownMiB = grownKilobytes / 1024.0;
  std::printf("load, batch sort and quick save of %d entries: %.2f s (median of %d runs)%s\n", kEntries,
              seconds[kRuns / 2], kRuns, whole ? "" : " FAILED: the tree did not load or save whole");
  std::printf("peak memory of the load of %d entries: %.1f MiB; with the batch sort: %.1f MiB; "
              "the table itself: %.1f MiB; beyond it: %.1f MiB (goal: at most 16 MiB)\n",
              kEntries, loadKilobytes / 1024.0, sortKilobytes / 1024.0, tableMiB, sortKilobytes / 1024.0 - tableMiB);
  std::printf("peak memory of load, sort and save of %d entries: %.1f MiB; the table itself: %.1f MiB; "
              "beyond it: %.1f MiB (goal: at most 16 MiB)\n",
              kEntries, grownMiB, tableMiB, grownMiB - tableMiB);
  std::filesystem::remove_all(root);
  return whole ? 0 : 1;
}
