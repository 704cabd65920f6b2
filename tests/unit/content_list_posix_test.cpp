// The year look-up of the content list: once per folder and load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

}  // namespace
