// The order writer on exFAT, each against its baseline in the same run:
// a quick save of a folder of 2,000 files against a bare program making the
// same folder creation, renames and removal, and a copy of a 200 MB tree to
// a second image against cp -r of the same tree. Prints both ratios.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/in_process.h"
#include "tests/support/fat_image.h"
#include "tests/support/script_run.h"
#include "frontends/script/script_state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using qelvo::test::FatImage;
using qelvo::test::FillEntry;

// Made once in MakeImages and shared by the benchmarks, so both sides of a ratio work on the same
// files: the save and the bare renames on quickImage, the two copies from source to destination.
std::unique_ptr<FatImage> quickImage, source, destination;
std::string album;  // the folder of 2,000 files
// Seconds and runs are added only after a run has passed its check, so a count of zero tells main
// that there is nothing to divide by.
double saveSeconds = 0, renameSeconds = 0, copySeconds = 0, cpSeconds = 0;
int64_t saveRuns = 0, renameRuns = 0, copyRuns = 0, cpRuns = 0;

// ---- the window of the save's own disk work: first change to last

const FileServices* timedInner = nullptr;
// A full copy of the services in use, so the entries InstallTimer leaves alone still reach the
// original functions, untimed.
FileServices timedTable;
std::atomic<bool> windowOpen{false};
Clock::time_point windowStart, windowEnd;

// exchange returns the old value, so only the first change after InstallTimer sets the start;
// later calls find the window open already.
void Open() {
  if (!windowOpen.exchange(true)) windowStart = Clock::now();
}
// The argument is evaluated before the body, so the clock is read once the disk call has returned.
// Every call overwrites windowEnd, which leaves the end of the last change.
int Close(int result) {
  windowEnd = Clock::now();
  return result;
}

// Each call needs its RemoveTimer before the next one. Installed twice in a row, timedInner would
// point at timedTable itself and the wrappers would call themselves without end.
void InstallTimer() {
  windowOpen = false;
  timedInner = fileServices;
  timedTable = *fileServices;
  timedTable.CreateFolder = [](const char16_t* p) {
    Open();
    return Close(timedInner->CreateFolder(p));
  };
  timedTable.RemoveFolder = [](const char16_t* p) {
    Open();
    return Close(timedInner->RemoveFolder(p));
  };
  timedTable.MoveOneFile = [](const char16_t* a, const char16_t* b) {
    Open();
    return Close(timedInner->MoveOneFile(a, b));
  };
  timedTable.MoveIntoOwnFolder = [](const char16_t* a, const char16_t* b) {
    Open();
    return Close(timedInner->MoveIntoOwnFolder(a, b));
  };
  timedTable.MoveFileReplace = [](const char16_t* a, const char16_t* b) {
    Open();
    return Close(timedInner->MoveFileReplace(a, b));
  };
  fileServices = &timedTable;
}
void RemoveTimer() { fileServices = timedInner; }

double Seconds(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

// The whole list is read before the caller renames anything, so no folder is changed while it is
// being read. A folder that can't be opened gives an empty list.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* e = dir ? readdir(dir) : nullptr)
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  if (dir) closedir(dir);
  return names;
}

// syncfs flushes the whole file system that holds the path, not just that folder. If the path
// can't be opened as a folder, nothing is flushed and nothing is reported.
void SyncFileSystem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
}

// ---- quick save

void BM_QuickSave(benchmark::State& state) {
  const std::string script =
      "launch " + quickImage->mountPoint().string() + "\nwait\nselect Album\ncommand 101\nwait\n";
  for (auto _ : state) {
    InstallTimer();
    InProcessRun run = RunScriptInProcess(script);
    RemoveTimer();
    // Checked after the timer is removed. A message, a work folder left behind or a count other
    // than 2,000 each rejects the run before its time is added.
    if (!run.Records("message").empty() || fs::exists(album + "/Qelvo_tmp") || NamesIn(album).size() != 2000) {
      state.SkipWithError("the save did not complete");
      break;
    }
    // Only the span from first to last change counts, so launching the script and loading the
    // folder stay out of the ratio.
    const double seconds = Seconds(windowStart, windowEnd);
    state.SetIterationTime(seconds);
    saveSeconds += seconds;
    ++saveRuns;
  }
}

// The same folder creation, 2 x 2,000 renames and removal, nothing else.
void BM_BareRenames(benchmark::State& state) {
  const std::string work = album + "/Qelvo_tmp";
  for (auto _ : state) {
    // Listed before the clock starts and before the work folder exists, so that folder is never
    // among the names to move.
    const std::vector<std::string> names = NamesIn(album);
    const auto start = Clock::now();
    bool ok = ::mkdir(work.c_str(), 0777) == 0;
    // &= doesn't short-circuit: after a failed rename the remaining ones still run, and the second
    // loop still tries to bring every file back.
    for (const std::string& n : names) ok &= ::rename((album + "/" + n).c_str(), (work + "/" + n).c_str()) == 0;
    for (const std::string& n : names) ok &= ::rename((work + "/" + n).c_str(), (album + "/" + n).c_str()) == 0;
    ok &= ::rmdir(work.c_str()) == 0;
    const double seconds = Seconds(start, Clock::now());
    if (!ok) {
      state.SkipWithError("a rename failed");
      break;
    }
    state.SetIterationTime(seconds);
    renameSeconds += seconds;
    ++renameRuns;
  }
}

// ---- copy to another drive

void BM_CopyToOtherDrive(benchmark::State& state) {
  const std::string into = destination->mountPoint().string() + "/copy";
  const std::string script =
      "launch " + source->mountPoint().string() + "\nwait\nchoose " + into + "\ncommand 104\nwait\n";
  for (auto _ : state) {
    fs::remove_all(into);
    fs::create_directory(into);
    // Writes out the removal of the previous copy before the clock starts, so that this run isn't
    // charged for it.
    SyncFileSystem(into);
    const auto start = Clock::now();
    InProcessRun run = RunScriptInProcess(script);
    // Inside the timed span, since a copy may otherwise end with its data still in the page cache.
    // BM_CpR does the same.
    SyncFileSystem(into);
    const double seconds = Seconds(start, Clock::now());
    if (!run.Records("message").empty()) {
      state.SkipWithError("the copy failed");
      break;
    }
    state.SetIterationTime(seconds);
    copySeconds += seconds;
    ++copyRuns;
  }
}

void BM_CpR(benchmark::State& state) {
  const std::string into = destination->mountPoint().string() + "/cp";
  for (auto _ : state) {
    // cp -r creates a missing target as the copy itself, but would nest the tree inside an
    // existing one, so the last run's folder has to go.
    fs::remove_all(into);
    // The mount point is opened here because the target folder no longer exists; the same file
    // system is flushed either way.
    SyncFileSystem(destination->mountPoint().string());
    qelvo::test::ProcessRequest cp;
    cp.argv = {"cp", "-r", source->mountPoint().string(), into};
    const auto start = Clock::now();
    const qelvo::test::ProcessResult r = qelvo::test::runProcess(cp);
    SyncFileSystem(into);
    const double seconds = Seconds(start, Clock::now());
    if (!r.ok()) {
      state.SkipWithError("cp -r failed");
      break;
    }
    state.SetIterationTime(seconds);
    cpSeconds += seconds;
    ++cpRuns;
  }
}

// Manual time takes only what SetIterationTime reports, leaving out listing, clearing and
// checking. The fixed count also avoids trial runs, which would add to the totals.
BENCHMARK(BM_QuickSave)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRenames)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyToOtherDrive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpR)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void MakeImages() {
  quickImage = std::make_unique<FatImage>(FatImage::makeExfat(64));
  quickImage->mount();
  std::vector<FillEntry> files = {{"Album/"}};
  for (int i = 0; i < 2000; ++i) files.push_back({"Album/track " + std::to_string(i) + ".mp3", std::string(100, 'x')});
  quickImage->fill(files);
  album = quickImage->mountPoint().string() + "/Album";

  // 200 MB: five folders of ten 4 MB files of varied bytes.
  source = std::make_unique<FatImage>(FatImage::makeExfat(288));
  // Has to hold two trees at once: the last /copy is still there while cp writes /cp, 400 MB
  // together.
  destination = std::make_unique<FatImage>(FatImage::makeExfat(512));
  source->mount();
  destination->mount();
  // The fixed seed gives the same bytes every time the program runs.
  std::mt19937_64 random(7);
  std::string block(4'000'000, 0);
  std::vector<FillEntry> tree;
  for (int folder = 0; folder < 5; ++folder) {
    tree.push_back({"album " + std::to_string(folder) + "/"});
    for (int file = 0; file < 10; ++file) {
      // 4,000,000 bytes divide evenly into 500,000 words of 8, so no tail is left unfilled.
      for (size_t at = 0; at + 8 <= block.size(); at += 8) {
        const uint64_t word = random();
        std::memcpy(&block[at], &word, 8);
      }
      tree.push_back({"album " + std::to_string(folder) + "/track " + std::to_string(file) + ".mp3", block});
    }
  }
  source->fill(tree);
}
}  // namespace

int main(int argc, char** argv) {
  InstallScriptWidgets();
  std::string why;
  if (!qelvo::test::canMountImages(&why)) {
    std::printf("save bench skipped: %s\n", why.c_str());
    return 0;
  }
  MakeImages();
  RunScriptInProcess("");  // warm up: the collator and the first program start
  // Warm up the source's pages once, so neither copy pays for the first read.
  qelvo::test::ProcessRequest warm;
  warm.argv = {"cp", "-r", source->mountPoint().string(), destination->mountPoint().string() + "/warm"};
  qelvo::test::runProcess(warm);
  fs::remove_all(destination->mountPoint().string() + "/warm");

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark filtered out on the command line has no runs, and its ratio is left out. Means
  // allow unequal counts: 0.36 s over 3 saves against 0.20 s over 2 rename runs is 0.12 / 0.10, or
  // 1.20.
  if (saveRuns && renameRuns)
    std::printf("quick save of 2,000 files / bare renames: %.2f (goal: at most 1.2)\n",
                (saveSeconds / saveRuns) / (renameSeconds / renameRuns));
  if (copyRuns && cpRuns)
    std::printf("copy of 200 MB to another drive / cp -r: %.2f (goal: at most 1.3)\n",
                (copySeconds / copyRuns) / (cpSeconds / cpRuns));
  destination.reset();
  source.reset();
  quickImage.reset();
  return 0;
}
