// The year look-up of the content list: once per folder and load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/entry_table.h"
#include "ops/file_track.h"
#include "tests/support/fault_fs.h"
#include "support/id3_bytes.h"
#include "support/in_process.h"

namespace {

using id3::Mp3WithYear;

TEST(ContentList, EachFolderIsLookedAtOncePerLoad) {
  char pattern[] = "/tmp/qelvo-list-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path root = pattern;
  std::filesystem::create_directories(root / "A" / "Live");
  std::filesystem::create_directories(root / "B");
  std::ofstream(root / "A" / "Live" / "x.mp3", std::ios::binary) << Mp3WithYear("1999");

  InstallFaultInjector();
  InProcessRun first = RunScriptInProcess("launch " + root.string() + "\nwait\nselect A\nrows\n");
  const int opensAfterFirst = CallCount(FsOperation::OpenRead);
  InProcessRun again = RunScriptInProcess("launch " + root.string() +
                                          "\nwait\nselect A\nselect B\nselect A\nrows\n");
  const int opensAfterAgain = CallCount(FsOperation::OpenRead);
  RemoveFaultInjector();
  std::filesystem::remove_all(root);

  ASSERT_EQ(first.Records("row").size(), 1u) << first.Text();
  EXPECT_EQ(first.Records("row")[0][3], "1999");
  EXPECT_EQ(opensAfterFirst, 1);
  // The second load shows A twice but opens the file only for the first showing.
  ASSERT_EQ(again.Records("row").size(), 1u) << again.Text();
  EXPECT_EQ(again.Records("row")[0][3], "1999");
  EXPECT_EQ(opensAfterAgain - opensAfterFirst, 1);
}

// A file's track number is read at its first showing, once per load; a
// list without the track column (the script's) reads none.
TEST(ContentList, TracksAreReadOnlyForATrackColumnAndOncePerLoad) {
  char pattern[] = "/tmp/qelvo-list-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path root = pattern;
  using id3::operator+;
  const id3::Bytes tagged = id3::Tag(3, 0, id3::Frame(3, "TRCK", id3::Ansi("4/10"))) + id3::Fill(300, 0x55);
  std::ofstream(root / "x.mp3", std::ios::binary).write(reinterpret_cast<const char*>(tagged.data()),
                                                             static_cast<std::streamsize>(tagged.size()));
  std::ofstream(root / "y.mp3", std::ios::binary) << std::string(300, 'U');

  InstallFaultInjector();
  InProcessRun run = RunScriptInProcess("launch " + root.string() + "\nwait\nrows\n");
  const int opensOfTheList = CallCount(FsOperation::OpenRead);  // files only: no folder's year either
  ASSERT_EQ(run.Records("row").size(), 2u) << run.Text();
  // The table of that load stays: its files asked for their tracks as a track column does.
  int x = -1, y = -1;
  for (int32_t i = 0; i < entryCount; ++i) {
    if (std::u16string(EntryTable[i]->name) == u"x.mp3") x = i;
    if (std::u16string(EntryTable[i]->name) == u"y.mp3") y = i;
  }
  ASSERT_GE(x, 0);
  ASSERT_GE(y, 0);
  EXPECT_EQ(LoadFileTrack(x), 4);
  EXPECT_EQ(LoadFileTrack(y), 0);
  const int opensOfTheTracks = CallCount(FsOperation::OpenRead) - opensOfTheList;
  EXPECT_EQ(LoadFileTrack(x), 4);
  EXPECT_EQ(LoadFileTrack(y), 0);
  const int opensAgain = CallCount(FsOperation::OpenRead) - opensOfTheList - opensOfTheTracks;
  RemoveFaultInjector();
  std::filesystem::remove_all(root);

  EXPECT_EQ(opensOfTheList, 0) << "the script's list has no track column";
  EXPECT_GE(opensOfTheTracks, 2);
  EXPECT_EQ(opensAgain, 0) << "each file read once per load, a file without a track too";
}

}  // namespace
