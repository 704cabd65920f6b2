// Unsaved edits through the script front end, in process, on folders made
// here: the title's marker, and the question before a close or a load drops
// them. (Writing the order itself is proven on FAT and exFAT in the e2e tests.)
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/in_process.h"
#include "tests/support/fault_fs.h"

namespace fs = std::filesystem;

namespace {

const char kQuestion[] = "の並び順の変更が保存されていません";

class UnsavedEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qelvo-edits-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    for (const char* folder : {"card/A", "card/B", "other/X"}) fs::create_directories(root / folder);
    for (const char* file : {"card/c.txt", "card/A/1.mp3", "other/y.txt"}) {
      const int fd = ::open((root / file).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
  }
  void TearDown() override { fs::remove_all(root); }

  std::string Card() const { return (root / "card").string(); }
  std::string Other() const { return (root / "other").string(); }
  // Loaded, and the first row (folder B, as readdir gave it or not) moved down once.
  std::string LoadedAndEdited() const { return "launch " + Card() + "\nwait\npick 0\ncommand 107\n"; }

  static std::vector<std::string> Field(const InProcessRun& run, const std::string& kind, size_t field) {
    std::vector<std::string> values;
    for (const auto& record : run.Records(kind)) values.push_back(record.size() > field ? record[field] : "");
    return values;
  }
  static int Questions(const InProcessRun& run) {
    int count = 0;
    for (const std::string& text : Field(run, "message", 2)) count += text.find(kQuestion) != std::string::npos;
    return count;
  }
  static bool Closed(const InProcessRun& run) { return !run.Records("closed").empty(); }

  fs::path root;
};

TEST_F(UnsavedEditsTest, TitleMarksAnOrderThatDiffersFromTheDisk) {
  // Moved down, then up again: the order is the disk's once more.
  const InProcessRun run = RunScriptInProcess("title\nlaunch " + Card() +
                                              "\nwait\ntitle\npick 0\ncommand 107\ntitle\n"
                                              "pick 1\ncommand 106\ntitle\n");
  const std::vector<std::string> titles = Field(run, "title", 1);
  ASSERT_EQ(titles.size(), 4u) << run.Text();
  EXPECT_EQ(titles[0], "Qelvo");
  EXPECT_EQ(titles[1], "Qelvo") << "a load is no edit";
  EXPECT_EQ(titles[2], "*Qelvo");
  EXPECT_EQ(titles[3], "Qelvo") << "back to the order on disk";
  EXPECT_EQ(Questions(run), 0);
}

// Each action that drops the table, with each answer that keeps or drops the edits.
TEST_F(UnsavedEditsTest, EachDroppingActionAsksAndFollowsTheAnswer) {
  struct Case {
    const char* name;
    std::string action;  // script lines that ask for it
    const char* answer;  // "cancel" or "no"
    bool closes;         // the window closes (when it goes on)
    bool loadsOther;     // the other folder is loaded (when it goes on)
  };
  const std::string other = Other();
  const Case cases[] = {
      {"close box, cancel", "close\n", "cancel", true, false},
      {"close box, discard", "close\n", "no", true, false},
      {"exit, cancel", "command 105\n", "cancel", true, false},
      {"exit, discard", "command 105\n", "no", true, false},
      {"reload, cancel", "command 102\nwait\n", "cancel", false, false},
      {"reload button, discard", "command 118\nwait\n", "no", false, false},
      {"open, cancel", "choose " + other + "\ncommand 100\nwait\n", "cancel", false, true},
      {"open, discard", "choose " + other + "\ncommand 100\nwait\n", "no", false, true},
      {"second start, cancel", "start-again " + other + "\nwait\n", "cancel", false, true},
      {"second start, discard", "start-again \"" + other + "\"\nwait\n", "no", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = c.answer;
    const InProcessRun run = RunScriptInProcess(LoadedAndEdited() + "answer " + answer + "\n" + c.action +
                                                "title\ntree\nrows\n");
    EXPECT_EQ(Questions(run), 1) << run.Text();
    const bool goesOn = answer == "no";
    EXPECT_EQ(Closed(run), goesOn && c.closes) << run.Text();
    if (goesOn && c.closes) continue;
    const std::vector<std::string> titles = Field(run, "title", 1);
    ASSERT_EQ(titles.size(), 1u) << run.Text();
    EXPECT_EQ(titles[0], goesOn ? "Qelvo" : "*Qelvo") << run.Text();
    const std::vector<std::string> top = Field(run, "node", 2);
    ASSERT_FALSE(top.empty()) << run.Text();
    EXPECT_EQ(top[0], goesOn && c.loadsOther ? other : Card()) << run.Text();
    if (!goesOn) {
      // Cancelled: the moved row is still where the move put it, selected.
      const auto rows = run.Records("row");
      ASSERT_EQ(rows.size(), 3u) << run.Text();
      EXPECT_EQ(rows[1][4], "sf") << run.Text();
    }
  }
}

TEST_F(UnsavedEditsTest, NothingIsAskedWithoutEdits) {
  const std::string other = Other();
  const InProcessRun run = RunScriptInProcess("launch " + Card() + "\nwait\ncommand 102\nwait\nchoose " + other +
                                              "\ncommand 100\nwait\nstart-again " + Card() +
                                              "\nwait\ntree\nclose\n");
  EXPECT_EQ(Questions(run), 0) << run.Text();
  EXPECT_EQ(Field(run, "node", 2).at(0), Card()) << run.Text();
  EXPECT_TRUE(Closed(run)) << run.Text();
}

// Saving first: a quick save of the whole table (whichever folder is
// selected), then the action itself. Here the drive keeps no order, so the
// save asks once more; a "no" there leaves the edits and the window.
TEST_F(UnsavedEditsTest, SavingFirstSavesTheWholeTableThenGoesOn) {
  const std::string other = Other();
  struct Case {
    const char* name;
    std::string action;
    const char* driveAnswer;
    bool closes, loadsOther;
  };
  const Case cases[] = {
      {"close, saved", "close\nwait\n", "yes", true, false},
      {"close, save refused", "close\nwait\n", "no", false, false},
      {"second start, saved", "start-again " + other + "\nwait\n", "yes", false, true},
      {"reload, saved", "command 118\nwait\n", "yes", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InProcessRun run =
        RunScriptInProcess(LoadedAndEdited() + "select A\nanswer yes\nanswer " + c.driveAnswer + "\n" + c.action +
                           "title\ntree\nstatus\n");
    const std::string saved = std::string(c.driveAnswer) == "yes" ? "saved" : "";
    EXPECT_EQ(Questions(run), 1) << run.Text();
    EXPECT_EQ(Closed(run), c.closes) << run.Text();
    if (c.closes) continue;
    const std::vector<std::string> titles = Field(run, "title", 1);
    ASSERT_EQ(titles.size(), 1u) << run.Text();
    EXPECT_EQ(titles[0], saved.empty() ? "*Qelvo" : "Qelvo") << run.Text();
    EXPECT_EQ(Field(run, "node", 2).at(0), c.loadsOther ? other : Card()) << run.Text();
  }
}

TEST_F(UnsavedEditsTest, SaveThatFailsKeepsTheEditsMarked) {
  InstallFaultInjector();
  FailChangingCallWith(3, FsError::NoSpace);
  const InProcessRun run =
      RunScriptInProcess(LoadedAndEdited() + "answer yes\ncommand 101\nwait\ntitle\nanswer cancel\nclose\ntitle\n");
  RemoveFaultInjector();
  bool failureShown = false;
  for (const std::string& kind : Field(run, "message", 1)) failureShown |= kind == "error";
  EXPECT_TRUE(failureShown) << "the save failed: " << run.Text();
  const std::vector<std::string> titles = Field(run, "title", 1);
  ASSERT_EQ(titles.size(), 2u) << run.Text();
  EXPECT_EQ(titles[0], "*Qelvo") << run.Text();
  EXPECT_EQ(Questions(run), 1) << "closing still asks: " << run.Text();
  EXPECT_FALSE(Closed(run)) << run.Text();
}

}  // namespace
