// The operations on their own, on real exFAT and FAT32 images, without any
// front end: the table is loaded by the scan, reordered by the batch sort
// and written by the save's passes; the order is read back from the
// unmounted image by fatsort, fsck checks it, and every file's bytes are
// compared. The system-folder removal deletes only what it names.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/batch_sort.h"
#include "ops/folder_sort.h"
#include "ops/save_passes.h"
#include "ops/scan.h"
#include "ops/system_folders.h"
#include "platform/name_codec.h"
#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

using Bytes = std::map<std::string, std::string>;  // relative path -> contents ("/" ends a folder)

// exfat-fuse lists its own in-memory order on the mount that made the
// entries: a fresh mount lists the disk's.
void FillAndRemount(FatImage& img, const std::vector<FillEntry>& entries) {
  img.mount();
  img.fill(entries);
  img.unmount();
  img.mount();
}

using Times = std::map<std::string, int64_t>;  // relative path -> seconds since 1970

int64_t SecondsOf(fs::file_time_type time) {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(time).time_since_epoch())
      .count();
}

// Every entry gets a time of its own in 2001 (even seconds, which FAT keeps),
// deepest first so that setting a child's time cannot touch its folder's.
void SetOldTimes(const fs::path& root) {
  std::vector<fs::path> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) paths.push_back(e.path());
  std::sort(paths.rbegin(), paths.rend());
  int64_t seconds = 978307200;  // 2001-01-01
  for (const fs::path& path : paths) {
    seconds += 2 * 86400;
    // Both times given: exfat-fuse ignores a modification time set alone.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);  // checked below
  }
}

Times ReadTimes(const fs::path& root) {
  Times times;
  for (const auto& e : fs::recursive_directory_iterator(root))
    times[e.path().lexically_relative(root).string()] = SecondsOf(fs::last_write_time(e.path()));
  return times;
}

// Equal within FAT's two seconds.
void ExpectSameTimes(const Times& after, const Times& before) {
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [path, seconds] : before) {
    ASSERT_TRUE(after.count(path)) << path;
    EXPECT_LE(std::abs(after.at(path) - seconds), 2) << path;
  }
}

Bytes ReadAll(const fs::path& root) {
  Bytes all;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).string();
    if (e.is_directory()) {
      all[rel + "/"] = "";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      all[rel] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  }
  return all;
}

// The table's order of every folder, as DiskOrder keys it.
DiskOrder TableOrder(int32_t root) {
  DiskOrder order;
  const int32_t end = SubtreeEnd(root);
  order["/"];
  for (int32_t i = root + 1; i < end; ++i) {
    std::string key = "/";
    for (int32_t up = EntryTable[i]->parent; up != root; up = EntryTable[up]->parent)
      key = "/" + EncodeName(EntryTable[up]->name) + key;
    order[key].push_back(EncodeName(EntryTable[i]->name));
    if (EntryTable[i]->isFolder) order[key + EncodeName(EntryTable[i]->name) + "/"];
  }
  return order;
}

void Load(const fs::path& root) {
  ResetApplicationState();
  char16_t normalised[kMaxPath];
  NormaliseTargetPath(DecodeName(root.string()).c_str(), normalised);
  ASSERT_EQ(ScanTarget(normalised, kNoProgress), 1);
  ASSERT_GT(entryCount, 1);
}

SaveRun RunOf(int32_t mode, const fs::path& location) {
  SaveRun run{};
  run.mode = mode;
  run.root = 0;
  run.end = SubtreeEnd(0);
  CopyText(run.rootPath, kMaxPath, EntryTable[0]->name);
  run.rootLength = TextLength(run.rootPath);
  CopyText(run.location, kMaxPath, DecodeName(location.string()).c_str());
  if (mode == Copy) CopyText(run.workFolder, kMaxPath, run.location);
  return run;
}

// Names that the batch sort puts in another order than the fill's; ASCII
// on FAT32, whose FUSE driver cannot create other names.
std::vector<FillEntry> Entries(FsKind kind) {
  const bool wide = kind == FsKind::exfat;
  return {{"zeta.txt", "z"},
          {"The Beta/"},
          {"The Beta/03 c.mp3", "c3"},
          {"The Beta/1-a.mp3", "a1"},
          {"The Beta/02 b.mp3", "b2"},
          {wide ? "alpha 曲/" : "alpha/"},
          {wide ? "alpha 曲/b.mp3" : "alpha/b.mp3", "bb"},
          {wide ? "alpha 曲/a.mp3" : "alpha/a.mp3", "aa"},
          {"mcd/"},
          {"mcd/z.mp3", "kept"},
          {"mcd/a.mp3", "in place"},
          {"beta.txt", "b"}};
}

struct ModeCase {
  const char* name;
  FsKind kind;
  int32_t mode;
};
std::ostream& operator<<(std::ostream& os, const ModeCase& c) { return os << c.name; }

class SavePassesTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SavePassesTest, TheBatchSortedTableIsTheOrderOnDisk) {
  REQUIRE_IMAGES();
  const ModeCase c = GetParam();
  FatImage target = FatImage::make(c.kind);
  FillAndRemount(target, Entries(c.kind));
  SetOldTimes(target.mountPoint());
  const Bytes before = ReadAll(target.mountPoint());
  const Times timesBefore = ReadTimes(target.mountPoint());
  ASSERT_LT(timesBefore.at("zeta.txt"), 1000000000) << "the driver took the old times";
  FatImage other = FatImage::makeExfat();
  other.mount();

  ASSERT_NO_FATAL_FAILURE(Load(target.mountPoint()));
  BatchSort(0, kBatchByName, {nullptr, nullptr, nullptr}, kNoProgress);
  const DiskOrder wanted = TableOrder(0);
  ASSERT_EQ(wanted.at("/").front(), "beta.txt") << "the batch sort ran";
  ASSERT_EQ(wanted.at("/mcd/").front(), "z.mp3") << "mcd is left as it is";

  SaveRun run = RunOf(c.mode, c.mode == Quick ? target.mountPoint() : other.mountPoint());
  RecordEntryInfos(run);
  if (c.mode != Copy) {
    ASSERT_EQ(CreateWorkFolder(run), 1);
  }
  const OutPassResult out = WriteOut(run, kNoProgress);
  ASSERT_EQ(out.ok, 1);
  ASSERT_EQ(out.aborted, 0);
  ASSERT_EQ(out.stop, run.end);
  ASSERT_EQ(FlushCopies(run), 1);
  if (c.mode != Copy) {
    const WriteBackResult back = WriteBack(run, kNoProgress);
    EXPECT_EQ(back.notBack, 0);
    EXPECT_EQ(back.workFolderGone, 1);
  }

  FatImage& written = c.mode == Copy ? other : target;
  EXPECT_EQ(ReadAll(written.mountPoint()), before);
  ExpectSameTimes(ReadTimes(written.mountPoint()), timesBefore);
  if (c.mode == Complete) {
    EXPECT_TRUE(fs::is_empty(other.mountPoint()));
  }
  target.unmount();
  other.unmount();
  EXPECT_EQ(written.readOrder(), wanted);
  for (const FatImage* img : {&target, &other}) {
    const CheckResult check = img->check();
    EXPECT_TRUE(check.clean) << check.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SavePassesTest,
                         ::testing::Values(ModeCase{"quick_exfat", FsKind::exfat, Quick},
                                           ModeCase{"quick_fat32", FsKind::fat32, Quick},
                                           ModeCase{"complete_exfat", FsKind::exfat, Complete},
                                           ModeCase{"copy_fat32", FsKind::fat32, Copy}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SavePassesTest, AnAbortedCopyTakesBackEveryCopyAndLeavesTheDestination) {
  REQUIRE_IMAGES();
  FatImage target = FatImage::makeExfat();
  FillAndRemount(target, Entries(FsKind::exfat));
  FatImage other = FatImage::makeExfat();
  other.mount();
  ASSERT_NO_FATAL_FAILURE(Load(target.mountPoint()));
  SaveRun run = RunOf(Copy, other.mountPoint());
  int32_t steps = 0;
  // Abort asked after the fourth entry: the copies so far are taken back.
  const Progress abortAfterFour{nullptr, [](void* n) { ++*static_cast<int32_t*>(n); },
                                [](void* n) -> int32_t { return *static_cast<int32_t*>(n) >= 4; }, &steps};
  const OutPassResult out = WriteOut(run, abortAfterFour);
  EXPECT_EQ(out.aborted, 1);
  EXPECT_EQ(out.stop, 5);
  TakeBackOutPass(run, out, abortAfterFour);
  EXPECT_TRUE(fs::is_empty(other.mountPoint()));
  EXPECT_EQ(ReadAll(target.mountPoint()).size(), Entries(FsKind::exfat).size());
}

struct RemovalCase {
  const char* name;
  FsKind kind;
};
std::ostream& operator<<(std::ostream& os, const RemovalCase& c) { return os << c.name; }

class SystemFolderRemovalTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(SystemFolderRemovalTest, OnlyTheFlaggedFoldersAtTheRootGo) {
  REQUIRE_IMAGES();
  FatImage img = FatImage::make(GetParam().kind);
  FillAndRemount(img, {{"Recycled/"}, {"Recycled/INFO2", "bin"}, {"Recycled/sub/"}, {"Recycled/sub/x", "x"},
                       {"Music/"}, {"Music/a.mp3", "a"}});
  ASSERT_NO_FATAL_FAILURE(Load(img.mountPoint()));
  ASSERT_EQ(IsDriveTarget(), 1);
  ASSERT_EQ(hasRecycled, 1);
  ASSERT_EQ(hasRecycler, 0);
  EXPECT_EQ(RemoveSystemFolder(1), 1);
  EXPECT_EQ(hasRecycled, 0);
  EXPECT_FALSE(fs::exists(img.mountPoint() / "Recycled"));
  EXPECT_EQ(ReadAll(img.mountPoint()), (Bytes{{"Music/", ""}, {"Music/a.mp3", "a"}}));
  img.unmount();
  const CheckResult check = img.check();
  EXPECT_TRUE(check.clean) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Drives, SystemFolderRemovalTest,
                         ::testing::Values(RemovalCase{"exfat", FsKind::exfat}, RemovalCase{"fat32", FsKind::fat32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
