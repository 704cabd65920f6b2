// What a move within the drive does to a file's modification time and FAT
// attributes through the FUSE drivers, read from the images themselves
// (tests/vm/entry_stamps.py): exfat-fuse keeps the time of a file moved out
// to another folder and back, fusefat gives it the current time and keeps
// its attributes, as the file services answer for them; a quick save leaves
// every file's time and attributes as they were on both.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "platform/name_codec.h"
#include "tests/support/fat_image.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

// Name -> the attributes mattrib gives on FAT (exfat-fuse's files keep the
// archive bit they are made with).
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"plain.mp3", "-a"}, {"ro.mp3", "+r"},          {"hidden.mp3", "+h"},
    {"system.mp3", "+s"}, {"archive.mp3", "+a"}, {"a long name, number one.mp3", "+r +h +s"}};
const std::map<std::string, std::string> kFatBits = {{"-a", "00"}, {"+r", "21"}, {"+h", "22"},
                                                     {"+s", "24"}, {"+a", "20"}, {"+r +h +s", "27"}};

constexpr time_t kOldSeconds = 981173106;  // 2001-02-03 04:05:06 UTC

// The year of a stamp entry_stamps.py prints (FAT: its date; exFAT: its timestamp).
int YearOf(const std::string& stamp) {
  const unsigned long first = std::stoul(stamp.substr(0, stamp.find(':')), nullptr, 16);
  return 1980 + static_cast<int>(stamp.find(':') == 4 ? first >> 9 : first >> 25);
}

using Stamps = std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>>;

Stamps ReadStamps(const fs::path& image) {
  const ProcessResult r = runProcess(
      {{"python3", QELVO_SOURCE_DIR "/tests/vm/entry_stamps.py", image.string(), "/M", "/S"}, {}, {}, {}, {}});
  EXPECT_TRUE(r.ok()) << r.err;
  Stamps stamps;
  for (const std::string& line : splitLines(r.out)) {
    const Record f = splitTabs(line);
    if (f.size() == 5 && f[0] == "STAMP") stamps[f[1]][f[2]] = {f[3], f[4]};
  }
  return stamps;
}

struct Case {
  FsKind kind;
  bool movesKeepTime;  // as measured, and as DescribeDirectory answers
};

class FuseMoveTimesTest : public ::testing::TestWithParam<Case> {};

TEST_P(FuseMoveTimesTest, MovedFilesAsTheDriverKeepsThemAndSavedFilesAsTheyWere) {
  std::string why;
  if (!canMountImages(&why)) GTEST_SKIP() << why;
  const Case c = GetParam();
  const bool fat = c.kind != FsKind::exfat;
  FatImage image = FatImage::make(c.kind);
  image.mount();
  std::vector<FillEntry> entries = {{"M/"}, {"S/"}, {"W/"}};
  for (const auto& [name, bits] : kFiles)
    for (const char* folder : {"M/", "S/"}) entries.push_back({folder + name, name});
  image.fill(entries);
  const fs::path root = image.mountPoint();
  // Both times given: these drivers ignore a modification time set alone.
  const struct timespec old[2] = {{kOldSeconds, 0}, {kOldSeconds, 0}};
  for (const auto& [name, bits] : kFiles)
    for (const char* folder : {"M", "S"})
      ASSERT_EQ(utimensat(AT_FDCWD, (root / folder / name).c_str(), old, 0), 0) << folder << "/" << name;
  image.unmount();
  if (fat)
    for (const auto& [name, bits] : kFiles)
      for (const char* folder : {"M", "S"}) {
        std::vector<std::string> argv = {"mattrib", "-i", image.image().string()};
        std::istringstream words(bits);
        for (std::string word; words >> word;) argv.push_back(word);
        argv.push_back(std::string("::/") + folder + "/" + name);
        const ProcessResult r = runProcess({argv, {}, {"MTOOLS_SKIP_CHECK=1"}, {}, {}});
        ASSERT_TRUE(r.ok()) << r.err;
      }
  const Stamps was = ReadStamps(image.image());
  image.mount();

  DirectoryGeometry geometry{};
  ASSERT_TRUE(fileServices->DescribeDirectory(DecodeName((root / "S").string()).c_str(), &geometry));
  EXPECT_EQ(geometry.movesKeepTime != 0, c.movesKeepTime);
  for (const auto& [name, bits] : kFiles) fs::rename(root / "M" / name, root / "W" / name);
  for (const auto& [name, bits] : kFiles) fs::rename(root / "W" / name, root / "M" / name);
  const ScriptResult saved = runScript("launch " + root.string() +
                                       "\nwait\nselect S\ncommand 108\nwait\ncommand 101\nwait\nstatus\n");
  ASSERT_EQ(saved.exitCode(), 0) << saved.describe();
  EXPECT_TRUE(saved.records("message").empty()) << saved.describe();
  image.unmount();
  const Stamps is = ReadStamps(image.image());

  for (const char* folder : {"/M", "/S"}) {
    ASSERT_EQ(was.count(folder), 1u) << folder;
    ASSERT_EQ(was.at(folder).size(), kFiles.size()) << folder;
    for (const auto& [name, bits] : kFiles) {
      SCOPED_TRACE(std::string(folder) + "/" + name);
      const auto& [attributes, modified] = was.at(folder).at(name);
      EXPECT_EQ(attributes, fat ? kFatBits.at(bits) : "20") << "the setting took";
      EXPECT_EQ(YearOf(modified), 2001) << modified;
      EXPECT_EQ(is.at(folder).at(name).first, attributes);
      const bool timeKept = std::string(folder) == "/S" || c.movesKeepTime;
      EXPECT_EQ(is.at(folder).at(name).second == modified, timeKept) << modified;
    }
  }
  EXPECT_TRUE(image.check().clean) << image.check().output;
}

INSTANTIATE_TEST_SUITE_P(Drivers, FuseMoveTimesTest,
                         ::testing::Values(Case{FsKind::exfat, true}, Case{FsKind::fat32, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(fsName(info.param.kind)); });

}  // namespace
}  // namespace qelvo::test
