// The load through the script front end, in process, on folders made here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "tests/support/fault_fs.h"
#include "platform/fs.h"
#include "platform/name_codec.h"
#include "support/in_process.h"

namespace fs = std::filesystem;

namespace {

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qelvo-load-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  void MakeFolder(const std::string& relative) { fs::create_directories(root / relative); }
  void MakeFile(const std::string& relative) {
    const std::string path = (root / relative).string();
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
  }
  InProcessRun Load(const std::string& target, const std::string& more = "") {
    return RunScriptInProcess("launch " + target + "\nwait\n" + more);
  }
  std::string Root() const { return root.string(); }

  fs::path root;
};

std::vector<std::string> NodeTexts(const InProcessRun& run) {
  std::vector<std::string> texts;
  for (const auto& node : run.Records("node")) texts.push_back(node[1] + ":" + node[2]);
  return texts;
}

std::string MenuState(const InProcessRun& run, int command) {
  std::string state;
  for (const auto& record : run.Records("menu"))
    if (record[1] == std::to_string(command)) state = record[2];
  return state;
}

std::string Status(const InProcessRun& run, int part) {
  std::string text;
  for (const auto& record : run.Records("status"))
    if (record[1] == std::to_string(part)) text = record.size() > 2 ? record[2] : "";
  return text;
}

std::string Counts(int folders, int files) {
  return " フォルダ数 : " + std::to_string(folders) + "   ファイル数 : " + std::to_string(files);
}

TEST_F(LoadTest, TableLimitRefusesFiftyThousandEntries) {
  // 49,999 entries with the root: two folders of 24,998 files each.
  for (int folder = 0; folder < 2; ++folder) {
    MakeFolder("d" + std::to_string(folder));
    for (int file = 0; file < 24998; ++file)
      MakeFile("d" + std::to_string(folder) + "/f" + std::to_string(file));
  }
  InProcessRun loaded = Load(Root(), "status\n");
  EXPECT_EQ(entryCount, 49999);
  EXPECT_EQ(Status(loaded, 0), Counts(3, 49996));
  EXPECT_TRUE(loaded.Records("message").empty()) << loaded.Text();

  MakeFile("one-more");
  InProcessRun refused = Load(Root(), "tree\nstatus\nmenu\n");
  ASSERT_EQ(refused.Records("message").size(), 1u) << refused.Text();
  EXPECT_EQ(refused.Records("message")[0][1], "error");
  EXPECT_EQ(refused.Records("message")[0][2], "ファイル数が多すぎます　");
  EXPECT_EQ(entryCount, 0);
  EXPECT_TRUE(refused.Records("node").empty());
  EXPECT_EQ(Status(refused, 0), Counts(0, 0));
  EXPECT_EQ(MenuState(refused, 100), "enabled");
  EXPECT_EQ(MenuState(refused, 122), "greyed");
}

TEST_F(LoadTest, SystemFoldersAreLeftOutAtAnyDepthAndNotedOnlyAtTheRoot) {
  MakeFolder("RECYCLER/inside");
  MakeFolder("a/b/Recycled");
  MakeFolder("a/System Volume Information");
  MakeFolder("recycler");
  MakeFile("a/RECYCLER");
  InProcessRun run = Load(Root(), "tree\nmenu\n");
  EXPECT_EQ(hasRecycler, 1);
  // Deeper down they are left out all the same, but nothing there is ever removed.
  EXPECT_EQ(hasRecycled, 0);
  EXPECT_EQ(hasSystemVolumeInformation, 0);
  std::vector<std::string> names;
  for (int32_t i = 1; i < entryCount; ++i) names.push_back(EncodeName(EntryTable[i]->name));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"RECYCLER", "a", "b", "recycler"}));
  EXPECT_EQ(MenuState(run, 114), "enabled");
  EXPECT_EQ(MenuState(run, 103), "greyed");  // a folder, not a drive root
}

TEST_F(LoadTest, EndsOnTargetsThatAreNotFolders) {
  MakeFile("plain");
  struct Case {
    std::string launch;
    std::string message;  // "" when none
    int folders, files;
  };
  const std::vector<Case> cases = {
      {Root() + "/missing/", "フォルダ " + Root() + "/missing/ が見つかりません　", 0, 0},
      {"\"", "フォルダ  が見つかりません　", 0, 0},  // a lone quote gives an empty path
      {Root() + "/plain", "", 1, 0},                // a file loads as a folder without children
      {".", "", 0, 0},                              // "." passes the name tests: no entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launch);
    InProcessRun run = Load(c.launch, "status\nmenu\n");
    const auto messages = run.Records("message");
    if (c.message.empty()) {
      EXPECT_TRUE(messages.empty()) << run.Text();
    } else {
      ASSERT_EQ(messages.size(), 1u) << run.Text();
      EXPECT_EQ(messages[0][1], "warning");
      EXPECT_EQ(messages[0][2], c.message);
    }
    EXPECT_EQ(Status(run, 0), Counts(c.folders, c.files));
    EXPECT_EQ(MenuState(run, 103), "greyed");
    EXPECT_EQ(MenuState(run, 101), "enabled");
    EXPECT_EQ(busy, 0);
  }
}

TEST_F(LoadTest, OneTrailingSeparatorIsRemoved) {
  MakeFolder("x");
  InProcessRun one = Load(Root() + "/", "tree\n");
  ASSERT_FALSE(one.Records("node").empty()) << one.Text();
  EXPECT_EQ(one.Records("node")[0][2], Root());
  InProcessRun two = Load(Root() + "//", "tree\n");
  ASSERT_FALSE(two.Records("node").empty()) << two.Text();
  EXPECT_EQ(two.Records("node")[0][2], Root() + "/");
  // The children are still found under the kept separator.
  EXPECT_EQ(NodeTexts(two), (std::vector<std::string>{"0:" + Root() + "/", "1:x"}));
}

TEST_F(LoadTest, AbortDuringTheScanLeavesEverythingEmptyAndIdle) {
  for (int i = 0; i < 50; ++i) MakeFile("f" + std::to_string(i));
  InProcessRun run = RunScriptInProcess("abort-after 10\nlaunch " + Root() +
                                        "\nwait\ntree\nrows\nstatus\nmenu\nlayout\n");
  EXPECT_EQ(entryCount, 0);
  EXPECT_TRUE(run.Records("node").empty());
  EXPECT_TRUE(run.Records("row").empty());
  EXPECT_EQ(Status(run, 0), Counts(0, 0));
  EXPECT_EQ(Status(run, 1), " アイテム数 : 0   選択アイテム数 : 0");
  EXPECT_EQ(MenuState(run, 122), "greyed");
  EXPECT_EQ(MenuState(run, 102), "enabled");
  for (const auto& record : run.Records("layout")) EXPECT_NE(record[1], "progress");
  EXPECT_TRUE(run.Records("message").empty());
}

TEST_F(LoadTest, FolderThatCannotBeOpenedStaysWithoutChildren) {
  MakeFolder("open/inner");
  MakeFolder("shut/inner");
  MakeFile("shut/file");
  // The enumeration of the second folder entered fails; the order of entry
  // depends on readdir, so find which one that is afterwards.
  InstallFaultInjector();
  FailCall(FsOperation::FindFirst, 4);  // root, first folder, its inner folder, second folder
  InProcessRun run = Load(Root(), "tree\n");
  RemoveFaultInjector();
  ASSERT_TRUE(run.Records("message").empty()) << run.Text();
  // root, two top folders, one inner folder: the folder whose enumeration
  // failed has no children but is still there.
  const auto nodes = run.Records("node");
  ASSERT_EQ(nodes.size(), 4u) << run.Text();
  EXPECT_EQ(nodes[1][1], "1");
  EXPECT_EQ(nodes[2][1], "2");
  EXPECT_EQ(nodes[3][1], "1");
}

TEST_F(LoadTest, NamesThatAreNotUtf8RoundTrip) {
  const std::string bad = "bad\xff\xfe name";
  MakeFolder(bad);
  MakeFile(bad + "/\x80x.mp3");
  InProcessRun run = Load(Root(), "select " + bad + "\nrows\n");
  ASSERT_EQ(run.Records("row").size(), 1u) << run.Text();
  EXPECT_EQ(run.Records("row")[0][2], "\x80x.mp3");  // printed as the bytes on disk
  ASSERT_EQ(entryCount, 3);
  char16_t path[kMaxPath];
  ASSERT_EQ(BuildEntryPath(2, path), 1);
  EXPECT_EQ(EncodeName(path), Root() + "/" + bad + "/\x80x.mp3");
  EXPECT_NE(fileServices->GetAttributes(path), kInvalidFileAttributes);
}

TEST_F(LoadTest, LinksAreNeverFollowed) {
  MakeFolder("real/deep");
  fs::create_directory_symlink(".", root / "real" / "loop");
  fs::create_directory_symlink(root / "real", root / "to-real");
  InProcessRun run = Load(Root(), "tree\nstatus\n");
  // Folders: root, real, deep. Files: the two links.
  EXPECT_EQ(Status(run, 0), Counts(3, 2)) << run.Text();
}

TEST_F(LoadTest, PathsLongerThanTheBufferAreLeftOutNotCut) {
  // Nest folders until the full path passes 259 units; every entry whose
  // path or search pattern would not fit is left out.
  std::string relative;
  std::vector<std::string> levels;
  while (Root().size() + relative.size() < 300) {
    relative += (relative.empty() ? "" : "/") + std::string(20, 'd');
    levels.push_back(relative);
    MakeFolder(relative);
    MakeFile(relative + "/file");
  }
  InProcessRun run = Load(Root(), "tree\n");
  ASSERT_TRUE(run.Records("message").empty()) << run.Text();
  // Every path in the table fits, and nothing below a left-out folder is there.
  int folders = 0;
  for (int32_t i = 0; i < entryCount; ++i) {
    char16_t path[kMaxPath];
    ASSERT_EQ(BuildEntryPath(i, path), 1) << i;
    folders += EntryTable[i]->isFolder;
  }
  int expectedFolders = 1;
  for (const std::string& level : levels)
    if ((Root() + "/" + level + "/*.*").size() < kMaxPath) ++expectedFolders;
  EXPECT_EQ(folders, expectedFolders);
  EXPECT_LT(expectedFolders, static_cast<int>(levels.size()) + 1);  // some were too deep
}

}  // namespace

#include <pwd.h>

#include "support/script_run.h"

namespace {

// A folder the user may not read, for real: the program runs as an
// unprivileged user (root reads every folder).
TEST_F(LoadTest, UnreadableFolderForTheUserStaysWithoutChildren) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  MakeFolder("shut/inner");
  MakeFile("shut/file");
  MakeFolder("open/inner");
  fs::permissions(root, fs::perms::all);
  fs::permissions(root / "shut", fs::perms::none);
  qelvo::test::ScriptOptions options;
  options.uid = nobody->pw_uid;
  options.gid = nobody->pw_gid;
  const qelvo::test::ScriptResult result =
      qelvo::test::runScript("launch " + Root() + "\nwait\ntree\nstatus\n", options);
  fs::permissions(root / "shut", fs::perms::owner_all);
  ASSERT_EQ(result.exitCode(), 0) << result.describe();
  EXPECT_TRUE(result.records("message").empty()) << result.describe();
  std::vector<std::string> nodes;
  for (const auto& node : qelvo::test::treeNodes(result)) nodes.push_back(std::to_string(node.depth) + ":" + node.text);
  std::sort(nodes.begin() + 1, nodes.end());
  EXPECT_EQ(nodes, (std::vector<std::string>{"0:" + Root(), "1:open", "1:shut", "2:inner"}));
  EXPECT_EQ(qelvo::test::statusText(result, 0), Counts(4, 0));  // shut/inner and shut/file unseen
}

}  // namespace

namespace {
// An enumeration that lists "." and ".." without the folder bit, as some
// mounts do (Wine on a FUSE mount, for one).
FileServices dotsAsFiles;

void ClearDotFolderBit(FindData* data) {
  if (TextEqual(data->name, u".") || TextEqual(data->name, u"..")) data->attributes &= ~kFileAttributeDirectory;
}
FindHandle FindFirstDotsAsFiles(const char16_t* pattern, FindData* data) {
  FindHandle found = platformFileServices.FindFirst(pattern, data);
  if (found != nullptr) ClearDotFolderBit(data);
  return found;
}
int FindNextDotsAsFiles(FindHandle handle, FindData* data) {
  const int more = platformFileServices.FindNext(handle, data);
  if (more) ClearDotFolderBit(data);
  return more;
}
}  // namespace

TEST_F(LoadTest, DotAndDotDotAreNeverEntriesWhateverTheirAttributes) {
  MakeFolder("Album");
  MakeFile("Album/b.mp3");
  MakeFile("Album/a.mp3");
  dotsAsFiles = platformFileServices;
  dotsAsFiles.FindFirst = FindFirstDotsAsFiles;
  dotsAsFiles.FindNext = FindNextDotsAsFiles;
  const FileServices* saved = fileServices;
  fileServices = &dotsAsFiles;
  InProcessRun run = Load(Root(), "select Album\ncommand 108\nwait\nanswer yes\ncommand 101\nwait\n");
  fileServices = saved;
  std::vector<std::string> names;
  for (int32_t i = 1; i < entryCount; ++i) names.push_back(EncodeName(EntryTable[i]->name));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Album", "a.mp3", "b.mp3"}));
  // The quick save went through: the one message is the question before
  // writing to a drive that keeps no order.
  ASSERT_EQ(run.Records("message").size(), 1u) << run.Text();
  EXPECT_EQ(run.Records("message")[0][1], "question");
  EXPECT_TRUE(fs::exists(root / "Album/a.mp3"));
  EXPECT_TRUE(fs::exists(root / "Album/b.mp3"));
  EXPECT_FALSE(fs::exists(root / "Album/Qelvo_tmp"));
}

// A quick save cut off leaves its work folder: the next load offers to put
// its contents back. A file whose place is taken stays where it is.
TEST_F(LoadTest, AWorkFolderLeftByACutSaveIsPutBackOnYes) {
  MakeFolder("Album/Qelvo_tmp/CD2");
  std::ofstream(root / "Album/a.mp3") << "a at its place";
  std::ofstream(root / "Album/Qelvo_tmp/a.mp3") << "another a";
  std::ofstream(root / "Album/Qelvo_tmp/b.mp3") << "b";
  std::ofstream(root / "Album/Qelvo_tmp/CD2/x.mp3") << "x";
  const std::string work = Root() + "/Album/Qelvo_tmp";
  const std::string question =
      "前回の保存が途中で止まったままです　次の作業フォルダの中身を元の場所に戻しますか？　\\n\\n" + work;

  InProcessRun refused = RunScriptInProcess("answer no\nlaunch " + Root() + "\nwait\ntree\n");
  ASSERT_EQ(refused.Records("message").size(), 1u) << refused.Text();
  EXPECT_EQ(refused.Records("message")[0][2], question);
  EXPECT_TRUE(fs::exists(root / "Album/Qelvo_tmp/b.mp3"));
  EXPECT_NE(refused.Text().find("Qelvo_tmp"), std::string::npos) << "loaded as it is";

  InProcessRun run = RunScriptInProcess("answer yes\nlaunch " + Root() + "\nwait\nstatus\n");
  const auto messages = run.Records("message");
  ASSERT_EQ(messages.size(), 2u) << run.Text();
  EXPECT_EQ(messages[0][2], question);
  EXPECT_EQ(messages[1][1], "warning");
  EXPECT_EQ(messages[1][2], "作業フォルダ " + work +
                                " に、元の場所へ戻せなかった項目が残っています（同じ名前の項目が元の場所にあります）　");
  EXPECT_EQ(Status(run, 0), "前回の保存で止まっていた項目を、戻せるものだけ元の場所に戻しました");
  auto bytes = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes(root / "Album/b.mp3"), "b");
  EXPECT_EQ(bytes(root / "Album/CD2/x.mp3"), "x");
  EXPECT_EQ(bytes(root / "Album/a.mp3"), "a at its place");
  EXPECT_EQ(bytes(root / "Album/Qelvo_tmp/a.mp3"), "another a");
  EXPECT_FALSE(fs::exists(root / "Album/Qelvo_tmp/CD2"));
  // The table holds the disk as it now is.
  std::vector<std::string> names;
  for (int32_t i = 1; i < entryCount; ++i) names.push_back(EncodeName(EntryTable[i]->name));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Album", "CD2", "Qelvo_tmp", "a.mp3", "a.mp3", "b.mp3", "x.mp3"}));
}
