// A second worker command given before the first worker has greyed the menu
// is dropped: two workers never change the table side by side.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/entry_table.h"
#include "support/in_process.h"
#include "support/table_check.h"

namespace {

TEST(UserWorkers, SecondSortRightAfterTheFirstIsDropped) {
  char pattern[] = "/tmp/qelvo-workers-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  for (int i = 0; i < 400; ++i)
    ::close(::open((root + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
  InProcessRun run =
      RunScriptInProcess("launch " + root + "\nwait\ncommand 108\ncommand 108\ncommand 101\nwait\nrows\n");
  std::filesystem::remove_all(root);
  ASSERT_EQ(entryCount, 401) << run.Text();
  EXPECT_EQ(run.Records("row").size(), 400u);
  EXPECT_EQ(EntryTable[0]->sortState, 4);  // one ascending sort, not two
  EXPECT_EQ(CheckTableInvariants(), "");
  for (int i = 1; i + 1 < entryCount; ++i)
    ASSERT_LT(CompareText(EntryTable[i]->name, EntryTable[i + 1]->name), 0) << i;
}

}  // namespace
