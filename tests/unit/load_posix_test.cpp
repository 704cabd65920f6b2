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

// The warning that names what could not be loaded, as printed.
std::string NotLoadedMessage(int count, const std::string& first, const std::string& reason) {
  return std::to_string(count) + " 個の項目を読み込めませんでした　一覧にも保存にも入りません　\\n\\n最初の項目：" + first +
         "\\n理由：" + reason;
}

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

TEST_F(LoadTest, TreesPastFiftyThousandEntriesLoadWhole) {
  // 50,052 entries with the root, a music tree past the old table's 50,000:
  // two folders of 25,024 files each, then one more file in the root.
  for (int folder = 0; folder < 2; ++folder) {
    MakeFolder("d" + std::to_string(folder));
    for (int file = 0; file < 25024; ++file)
      MakeFile("d" + std::to_string(folder) + "/f" + std::to_string(file));
  }
  MakeFile("one-more");
  InProcessRun loaded = Load(Root(), "tree\nstatus\nmenu\n");
  EXPECT_TRUE(loaded.Records("message").empty()) << loaded.Text();
  EXPECT_EQ(entryCount, 50052);
  EXPECT_EQ(Status(loaded, 0), Counts(3, 50049));
  EXPECT_EQ(loaded.Records("node").size(), 3u);
  EXPECT_EQ(MenuState(loaded, 100), "enabled");
  EXPECT_EQ(MenuState(loaded, 122), "greyed");
  int32_t rootFiles = 0;
  for (int32_t i = 1; i < entryCount; ++i)
    rootFiles += EntryTable[i]->parent == 0 && EncodeName(EntryTable[i]->name) == "one-more";
  EXPECT_EQ(rootFiles, 1);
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
  // root, two top folders, one inner folder: the folder whose enumeration
  // failed has no children but is still there, and is named.
  const auto nodes = run.Records("node");
  ASSERT_EQ(nodes.size(), 4u) << run.Text();
  EXPECT_EQ(nodes[1][1], "1");
  EXPECT_EQ(nodes[2][1], "2");
  EXPECT_EQ(nodes[3][1], "1");
  const auto messages = run.Records("message");
  ASSERT_EQ(messages.size(), 1u) << run.Text();
  EXPECT_EQ(messages[0][1], "warning");
  EXPECT_EQ(messages[0][2], NotLoadedMessage(1, Root() + "/" + nodes[3][2], "injected fault"));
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

TEST_F(LoadTest, PathsPastTheWindowsLimitLoadWhole) {
  // Three folders of 80 characters, a file in each: the deepest paths pass 260 units.
  std::string relative;
  for (char letter : {'a', 'b', 'c'}) {
    relative += (relative.empty() ? "" : "/") + std::string(80, letter);
    MakeFolder(relative);
    MakeFile(relative + "/" + std::string(60, letter) + ".mp3");
  }
  ASSERT_GT(Root().size() + relative.size() + 66, 260u);
  InProcessRun run = Load(Root(), "tree\nstatus\nselect " + relative + "\nrows\n");
  EXPECT_TRUE(run.Records("message").empty()) << run.Text();
  EXPECT_EQ(Status(run, 0), Counts(4, 3)) << run.Text();
  ASSERT_EQ(run.Records("row").size(), 1u) << run.Text();
  EXPECT_EQ(run.Records("row")[0][2], std::string(60, 'c') + ".mp3");
  for (int32_t i = 0; i < entryCount; ++i) {
    char16_t path[kMaxPath];
    ASSERT_EQ(BuildEntryPath(i, path), 1) << i;
    EXPECT_NE(fileServices->GetAttributes(path), kInvalidFileAttributes) << i;
  }
}

// Folders nested below root, one name per level, made relative to each
// other (the whole path may pass what the system takes); a file in each.
void MakeDeepChain(const fs::path& root, const std::string& name, int levels) {
  int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  for (int level = 0; level < levels; ++level) {
    ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0) << level;
    const int inner = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    ASSERT_GE(inner, 0) << level;
    at = inner;
    const int file = ::openat(at, "file", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0) << level;
    ::close(file);
  }
  ::close(at);
}

// How many levels of the chain are there, each still with its file.
int DeepChainLevels(const fs::path& root, const std::string& name) {
  int levels = 0;
  int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int inner; (inner = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY)) >= 0; ++levels) {
    ::close(at);
    at = inner;
    struct stat info;
    if (::fstatat(at, "file", &info, 0) != 0) break;
  }
  ::close(at);
  return levels;
}

void RemoveDeepChain(const fs::path& root, const std::string& name) {
  // std::filesystem cannot reach that deep: remove the deepest folder, again
  // and again, going down from root each time with two folders open at most.
  for (;;) {
    int parent = -1;
    int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int inner; (inner = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY)) >= 0;) {
      if (parent >= 0) ::close(parent);
      parent = at;
      at = inner;
    }
    ::unlinkat(at, "file", 0);
    ::close(at);
    if (parent < 0) return;
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    ::close(parent);
  }
}

TEST_F(LoadTest, WhatIsTooDeepToLoadIsNamedNeverCut) {
  struct Case {
    std::string name;   // of every level
    const char* limit;  // whose limit stops the load
    int namedLevelFromLoaded;  // the first named: the deepest loaded folder (0) or the next (1)
  };
  const std::vector<Case> cases = {
      // Our path buffer (kMaxPath units) ends first: the next folder is left out.
      {std::string(200, 'd'), "buffer", 1},
      // The system's 4,096 bytes end first (three bytes a character): the
      // deepest folder is loaded, but cannot be listed.
      {"深い" + std::string(1, 'x'), "system", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const int levels = static_cast<int>(4200 / (c.name.size() + 1)) + 2;  // past 4,096 bytes
    MakeDeepChain(root, c.name, levels);
    InProcessRun run = Load(Root(), "status\n");
    // Every path in the table fits and names a real entry; the first one left
    // out is named, and only it and what is in it are missing.
    int folders = 0, files = 0;
    for (int32_t i = 0; i < entryCount; ++i) {
      char16_t path[kMaxPath];
      ASSERT_EQ(BuildEntryPath(i, path), 1) << i;
      folders += EntryTable[i]->isFolder;
      files += !EntryTable[i]->isFolder;
    }
    EXPECT_GT(folders, 1);
    EXPECT_LT(folders, levels + 1);
    EXPECT_GE(files, folders - 2);  // a file in each loaded folder, maybe but the deepest's
    std::string first = Root();
    for (int level = 0; level < folders - 1 + c.namedLevelFromLoaded; ++level) first += "/" + c.name;
    const auto messages = run.Records("message");
    ASSERT_EQ(messages.size(), 1u) << run.Text().substr(0, 300);
    EXPECT_EQ(messages[0][1], "warning");
    // One folder, and the file beside it when its path does not fit either.
    const std::string counted = " 個の項目を読み込めませんでした";
    EXPECT_TRUE(messages[0][2].substr(0, 1 + counted.size()) == "1" + counted ||
                messages[0][2].substr(0, 1 + counted.size()) == "2" + counted)
        << messages[0][2].substr(0, 300);
    EXPECT_NE(messages[0][2].find("理由：パスが長すぎます"), std::string::npos) << messages[0][2].substr(0, 300);
    // It names the first left out by its path, cut only where the buffer ends.
    const std::string label = "最初の項目：";
    const size_t named = messages[0][2].find(label);
    const size_t reason = messages[0][2].find("\\n理由：");
    ASSERT_TRUE(named != std::string::npos && reason != std::string::npos && reason > named);
    const std::string namedPath = messages[0][2].substr(named + label.size(), reason - named - label.size());
    const size_t shown = std::min(first.size(), DecodeName(first).size() < size_t{kMaxPath} ? first.size() : size_t{kMaxPath - 1});
    EXPECT_EQ(namedPath.size(), shown);
    EXPECT_TRUE(namedPath == first.substr(0, shown)) << "the named path is not the first one left out";
    // A save (on whatever terms it ends) leaves what was not loaded where it is.
    Load(Root(), "answer ok\nanswer yes\nanswer yes\ncommand 101\nwait\n");
    EXPECT_EQ(DeepChainLevels(root, c.name), levels);
    RemoveDeepChain(root, c.name);
  }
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
  const auto messages = result.records("message");
  ASSERT_EQ(messages.size(), 1u) << result.describe();
  EXPECT_EQ(messages[0][2], NotLoadedMessage(1, Root() + "/shut", "読み取り専用か、アクセスが拒否されました"));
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

namespace {
// A drive as the port describes it: does it keep the written order, and does
// its listing (or the disk read in its place) show that order.
FileServices describedDrive;
int describedKeeps = 0;
int describedLists = 0;
int KeepsAsDescribed(const char16_t*) { return describedKeeps; }
int ListsAsDescribed(const char16_t*) { return describedLists; }
}  // namespace

// The tree shows the driver's listing where the drive keeps an order the
// listing does not show and the disk could not be read: the status says so
// beside the counts, for as long as that load is shown; nowhere else.
TEST_F(LoadTest, TheStatusSaysWhenTheOrderShownIsTheDriversNotTheDisks) {
  MakeFolder("Album");
  MakeFile("Album/a.mp3");
  struct Case {
    int keeps, lists;
    bool warned;
  };
  const Case cases[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keeps) + std::to_string(c.lists));
    describedDrive = platformFileServices;
    describedDrive.KeepsWriteOrder = KeepsAsDescribed;
    describedDrive.ListsWriteOrder = ListsAsDescribed;
    describedKeeps = c.keeps;
    describedLists = c.lists;
    const FileServices* saved = fileServices;
    fileServices = &describedDrive;
    // Selecting a folder keeps it; a reload tells it again.
    const InProcessRun run = Load(Root(), "status\nselect Album\nstatus\nlaunch " + Root() + "\nwait\nstatus\n");
    fileServices = saved;
    const std::string notice = "   表示はドライバの並び順です（ディスク上の順ではありません）";
    std::vector<std::string> shown;
    for (const auto& record : run.Records("status"))
      if (record[1] == "0") shown.push_back(record.size() > 2 ? record[2] : "");
    ASSERT_EQ(shown.size(), 3u) << run.Text();
    for (const std::string& text : shown) EXPECT_EQ(text, Counts(2, 1) + (c.warned ? notice : "")) << run.Text();
    EXPECT_TRUE(run.Records("message").empty()) << run.Text();
  }
}
