// Writing the table's order to real exFAT and FAT32 drives: quick save,
// complete save and copy through qelvo-script, their refusals and aborts,
// the removal of the system folders and the shell launchers. Orders are read
// back from the unmounted image by readers that are not ours (fatsort -l,
// mdir), the images are checked with fsck, and every file's bytes compared.
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fs_journal.h"
#include "app/command_table.h"
#include "model/app_state.h"
#include "platform/fs.h"
#include "platform/name_codec.h"
#include "support/in_process.h"
#include "app/command_table.h"
#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"
#include "tests/support/tree_read.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

const std::string kTempCreateMessage = "テンポラリフォルダ作成エラー　";

// ---- what the program shows

// "." -> "/", "Music/a" -> "/Music/a/": the keys of DiskOrder.
std::string Key(const std::string& folder) { return folder == "." ? "/" : "/" + folder + "/"; }

// A list row's name: folders are shown as "< name >".
std::string RowName(const std::string& text) {
  if (text.size() > 4 && text.rfind("< ", 0) == 0 && text.compare(text.size() - 2, 2, " >") == 0)
    return text.substr(2, text.size() - 4);
  return text;
}

// Script lines that show the list of each folder; each list is closed by the
// status records, which nothing else in these scripts prints.
std::string ListEachFolder(const std::vector<std::string>& folders) {
  std::string lines;
  for (const std::string& folder : folders) lines += "select " + folder + "\nrows\nstatus\n";
  return lines;
}

// The lists that ListEachFolder printed: the table's order of each folder.
DiskOrder ListedOrder(const std::vector<std::string>& lines, const std::vector<std::string>& folders) {
  DiskOrder order;
  std::vector<std::string> current;
  size_t next = 0;
  for (const std::string& line : lines) {
    const Record r = splitTabs(line);
    if (r[0] == "error") throw std::runtime_error("script error: " + line);
    if (r[0] == "row" && r.size() == 5) current.push_back(RowName(r[2]));
    if (r[0] == "status" && r.size() >= 2 && r[1] == "1") {
      if (next >= folders.size()) throw std::runtime_error("more lists printed than folders asked for");
      order[Key(folders[next++])] = current;
      current.clear();
    }
  }
  if (next != folders.size()) throw std::runtime_error("not every folder was listed");
  return order;
}

std::vector<std::string> Texts(const std::vector<Record>& records, size_t field) {
  std::vector<std::string> texts;
  for (const Record& r : records) texts.push_back(r.size() > field ? unescapeText(r[field]) : "");
  return texts;
}

// The records one "menu" prints: one per command.
long CommandCount() {
  long count = 0;
  for (int32_t command = kFirstCommand; command <= kLastCommand; ++command) count += IsCommandId(command);
  return count;
}

std::string MenuState(const std::vector<Record>& menu, int command) {
  std::string state;
  for (const Record& r : menu)
    if (r.size() == 3 && r[1] == std::to_string(command)) state = r[2];
  return state;
}

// ---- what the disk holds

// What fill made, optionally only below prefix ("Music/") and relative to it.
Contents Filled(const std::vector<FillEntry>& entries, const std::string& prefix = "") {
  Contents c;
  for (const FillEntry& e : entries) {
    if (e.path.rfind(prefix, 0) != 0 || e.path.size() == prefix.size()) continue;
    std::string rel = e.path.substr(prefix.size());
    if (rel.back() == '/') {
      rel.pop_back();
      c.folders.insert(rel);
    } else {
      c.files[rel] = e.contents;
    }
  }
  return c;
}

Contents WithoutTop(Contents c, const std::string& top) {
  std::erase_if(c.files, [&](const auto& f) { return f.first.rfind(top + "/", 0) == 0; });
  std::erase_if(c.folders, [&](const std::string& f) { return f == top || f.rfind(top + "/", 0) == 0; });
  return c;
}

void ExpectClean(const FatImage& img) {
  const CheckResult r = img.check();
  EXPECT_TRUE(r.clean) << img.image() << "\n" << r.output;
}

// Mounts a fresh image and fills it.
FatImage Make(FsKind kind, const std::vector<FillEntry>& entries, int sizeMiB = 0) {
  FatImage img = FatImage::make(kind, sizeMiB);
  img.mount();
  img.fill(entries);
  return img;
}

// Unmounts, reads the order, mounts again: the table of a load then holds the disk's order.
DiskOrder Remount(FatImage& img) {
  img.unmount();
  DiskOrder order = img.readOrder();
  img.mount();
  return order;
}

ScriptResult RunOrThrow(const std::string& script) {
  ScriptResult r = runScript(script);
  if (r.exitCode() != 0) throw std::runtime_error(r.describe());
  return r;
}

bool Changes(const FsCall& c) { return IsChangingCall(c); }

// ==== quick save

// Edits inside Music only: the entries in front of it keep their places, so
// the folder that was selected is at the same index after the reload.
const char kEdits[] =
    "select Music\ncommand 110\nwait\n"         // batch sort by name, the whole of Music
    "select Music/B Side\ncommand 108\nwait\n"  // sorted again: descending
    "select Music\npick 0\ncommand 107\n";      // the first row one place down

struct QuickCase {
  const char* name;
  FsKind kind;
  std::vector<FillEntry> entries;
  std::vector<std::string> subtree;  // the folders of Music's subtree
};

std::ostream& operator<<(std::ostream& os, const QuickCase& c) { return os << c.name; }

const QuickCase kQuickCases[] = {
    {"exfat",
     FsKind::exfat,
     {{"Zeta.txt", "zeta"},
      {"Music/"},
      {"Music/10 Last.mp3", "last"},
      {"Music/B Side/"},
      {"Music/02 Two.mp3", "two"},
      {"Music/a Album/"},
      {"Music/B Side/y.mp3", "y"},
      {"Music/B Side/x.mp3", "x"},
      {"Music/B Side/z.mp3", "z"},
      {"Music/a Album/曲 2.mp3", "曲2"},
      {"Music/a Album/深い/"},
      {"Music/a Album/曲 1.mp3", "曲1"},
      {"Music/a Album/深い/ü 2.mp3", "u2"},
      {"Music/a Album/深い/ü 1.mp3", ""},
      {"Music/01 One.mp3", std::string(5000, 'o')},
      {"Other/"},
      {"Other/o.txt", "other"}},
     {"Music", "Music/a Album", "Music/a Album/深い", "Music/B Side"}},
    {"fat32",
     FsKind::fat32,
     {{"Zeta.txt", "zeta"},
      {"Music/"},
      {"Music/10 Last.mp3", "last"},
      {"Music/B Side/"},
      {"Music/02 Two.mp3", "two"},
      {"Music/a Album/"},
      {"Music/B Side/y.mp3", "y"},
      {"Music/B Side/x.mp3", "x"},
      {"Music/B Side/z.mp3", "z"},
      {"Music/a Album/track 2.mp3", "t2"},
      {"Music/a Album/deep/"},
      {"Music/a Album/track 1.mp3", "t1"},
      {"Music/a Album/deep/u 2.mp3", "u2"},
      {"Music/a Album/deep/u 1.mp3", ""},
      {"Music/01 One.mp3", std::string(5000, 'o')},
      {"Other/"},
      {"Other/o.txt", "other"}},
     {"Music", "Music/a Album", "Music/a Album/deep", "Music/B Side"}},
};

class QuickSaveTest : public ::testing::TestWithParam<QuickCase> {};

TEST_P(QuickSaveTest, EveryFolderOfTheSubtreeTakesTheTableOrder) {
  REQUIRE_IMAGES();
  const QuickCase& c = GetParam();
  FatImage img = Make(c.kind, c.entries);
  const DiskOrder before = Remount(img);
  const std::string root = img.mountPoint().string();

  // Quick save cannot be aborted: the Abort chosen during it is greyed.
  const ScriptResult run = RunOrThrow("launch " + root + "\nwait\n" + kEdits + ListEachFolder(c.subtree) +
                                      "select Music\nabort-after 2\ncommand 101\nwait\ntree\nmenu\n");
  const DiskOrder table = ListedOrder(run.lines, c.subtree);
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  EXPECT_EQ(Texts(run.records("greyed"), 1), std::vector<std::string>{"122"}) << run.describe();
  const auto menu = run.records("menu");
  EXPECT_EQ(MenuState(menu, 122), "greyed");
  EXPECT_EQ(MenuState(menu, 101), "enabled");
  std::vector<std::string> selected;
  for (const TreeNode& n : treeNodes(run))
    if (n.selected()) selected.push_back(n.text);
  EXPECT_EQ(selected, std::vector<std::string>{"Music"}) << run.describe();

  img.unmount();
  const DiskOrder after = img.readOrder();
  for (const std::string& folder : c.subtree) {
    // The edits changed every folder, so an unsaved order cannot pass.
    ASSERT_NE(table.at(Key(folder)), before.at(Key(folder))) << folder;
    EXPECT_EQ(after.at(Key(folder)), table.at(Key(folder))) << folder;
  }
  if (c.kind == FsKind::fat32) {
    const DiskOrder mdir = img.readOrderMdir();
    for (const std::string& folder : c.subtree) EXPECT_EQ(mdir.at(Key(folder)), table.at(Key(folder))) << folder;
  }
  // Outside the subtree nothing moved, and no temporary folder is left.
  for (const auto& [key, names] : before) {
    if (key.rfind("/Music/", 0) != 0) {
      EXPECT_EQ(after.at(key), names) << key;
    }
  }
  EXPECT_EQ(after.size(), before.size());
  ExpectClean(img);

  // A fresh mount: the bytes are unchanged, and a load shows the saved order.
  img.mount();
  EXPECT_EQ(ReadTree(img.mountPoint()), Filled(c.entries));
  const ScriptResult reload = RunOrThrow("launch " + root + "\nwait\n" + ListEachFolder(c.subtree));
  img.unmount();
  EXPECT_EQ(ListedOrder(reload.lines, c.subtree), table);
}

INSTANTIATE_TEST_SUITE_P(Drives, QuickSaveTest, ::testing::ValuesIn(kQuickCases),
                         [](const ::testing::TestParamInfo<QuickCase>& info) { return info.param.name; });

// A "Qelvo_tmp" left in the folder by an earlier run blocks the save before
// anything moves, and the application never becomes busy.
TEST(QuickSaveRefusal, LeftoverTempFolderBlocksTheSaveBeforeAnythingMoves) {
  REQUIRE_IMAGES();
  const std::vector<FillEntry> entries = {
      {"Music/"}, {"Music/b.mp3", "b"}, {"Music/Qelvo_tmp/"}, {"Music/Qelvo_tmp/old.mp3", "old"}, {"Music/a.mp3", "a"}};
  FatImage img = Make(FsKind::exfat, entries);
  const DiskOrder before = Remount(img);
  const std::string root = img.mountPoint().string();

  std::vector<FsCall> calls;
  InProcessRun run;
  {
    FsJournal journalOn;
    // The load offers to put the work folder's contents back: the user says no.
    run = RunScriptInProcess("answer no\nlaunch " + root +
                             "\nwait\nselect Music\ncommand 108\nwait\n"
                             "abort-after 1\ncommand 101\nwait\nmenu\n");
    calls = journalOn.Calls();
  }
  const auto messages = run.Records("message");
  ASSERT_EQ(messages.size(), 2u) << run.Text();
  EXPECT_EQ(messages[0][1], "question");
  EXPECT_NE(messages[0][2].find(root + "/Music/Qelvo_tmp"), std::string::npos) << messages[0][2];
  // Named as what it is: another save at work there, or one cut off.
  EXPECT_EQ(messages[1][1], "error");
  EXPECT_EQ(messages[1][2], root + "/Music/Qelvo_tmp は既にあります　別の保存がここで実行中か、途中で止まった保存の作業フォルダです　"
                                   "\\n\\n何も動かしていません　");
  EXPECT_TRUE(run.Records("greyed").empty()) << "a progress step ran:\n" << run.Text();
  EXPECT_EQ(MenuState(run.Records("menu"), 122), "greyed");
  EXPECT_EQ(MenuState(run.Records("menu"), 101), "enabled");
  EXPECT_EQ(busy.load(), 0);

  // The failed creation is the save's first and last change, made while idle.
  const auto first = std::find_if(calls.begin(), calls.end(), [&](const FsCall& c) { return Changes(c); });
  ASSERT_NE(first, calls.end());
  EXPECT_EQ(first->op, "CreateFolder");
  EXPECT_EQ(first->path, root + "/Music/Qelvo_tmp");
  EXPECT_EQ(first->result, 0);
  for (auto it = first; it != calls.end(); ++it) {
    EXPECT_EQ(it->busy, 0) << it->op << " " << it->path;
    EXPECT_TRUE(it == first || !Changes(*it)) << it->op << " " << it->path;
  }

  img.unmount();
  EXPECT_EQ(img.readOrder(), before);
  ExpectClean(img);
  img.mount();
  EXPECT_EQ(ReadTree(img.mountPoint()), Filled(entries));
}

// fusefat takes names without case, and refuses no move onto an entry: a
// file whose name is the journal's in other letters meets the journal in
// the work folder, and is checked there, not moved over it.
TEST(QuickSaveFusefat, AFileNamedAsTheJournalInOtherLettersIsNotMovedOverIt) {
  REQUIRE_IMAGES();
  const std::vector<FillEntry> entries = {
      {"Music/"}, {"Music/b.mp3", "b"}, {"Music/qelvo_tmp.JOURNAL", "mine"}, {"Music/a.mp3", "a"}};
  FatImage img = Make(FsKind::fat32, entries);
  const std::string root = img.mountPoint().string();
  std::vector<FsCall> calls;
  {
    FsJournal journalOn;
    RunScriptInProcess("launch " + root + "\nwait\nselect Music\ncommand 108\nwait\nanswer yes\ncommand 101\nwait\n");
    calls = journalOn.Calls();
  }
  int tried = 0;
  for (const FsCall& c : calls)
    if (c.path == root + "/Music/qelvo_tmp.JOURNAL" && c.other == root + "/Music/Qelvo_tmp/qelvo_tmp.JOURNAL") {
      ++tried;
      EXPECT_EQ(c.result, 0) << c.op << ": moved over the journal";
    }
  EXPECT_EQ(tried, 1);
  EXPECT_FALSE(fs::exists(root + "/Music/Qelvo_tmp"));
  EXPECT_EQ(ReadTree(img.mountPoint()), Filled(entries));
  img.unmount();
  ExpectClean(img);
}

// A hole in the selected folder's own directory (a file deleted earlier)
// takes the work folder, and the first entry of the new order is too long
// for the slots left in front of it. exfat-fuse lists its own order, not the
// disk's; the order is read from its device instead, so the save pads the
// hole and reads the order back, and the disk holds the table's order (the
// kernel's drivers are tested with these holes in tests/vm/hole_patterns_test.cpp).
// Nothing is lost.
TEST(QuickSaveExfatFuse, AHoleInFrontIsPaddedAndTheOrderIsReadBackFromTheDevice) {
  REQUIRE_IMAGES();
  const std::string longName = "a_long_name_number_one.txt";  // one directory slot more than the short names
  FatImage img = Make(FsKind::exfat,
                      {{"F/"}, {"F/b.txt", "b"}, {"F/deleted.txt", "d"}, {"F/" + longName, "long"}, {"F/c.txt", "c"}});
  fs::remove(img.mountPoint() / "F" / "deleted.txt");
  const DiskOrder before = Remount(img);
  ASSERT_EQ(before.at("/F/"), (std::vector<std::string>{"b.txt", longName, "c.txt"}));
  const std::string root = img.mountPoint().string();

  const ScriptResult run = RunOrThrow("launch " + root + "\nwait\nselect F\ncommand 108\nwait\n" +
                                      ListEachFolder({"F"}) + "select F\ncommand 101\nwait\nstatus\n");
  // The last two records are the status after the save, not a list's end.
  const std::vector<std::string> listing(run.lines.begin(), run.lines.end() - 2);
  const DiskOrder table = ListedOrder(listing, {"F"});
  ASSERT_EQ(table.at("/F/"), (std::vector<std::string>{longName, "b.txt", "c.txt"}));
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  EXPECT_EQ(statusText(run, 0), "保存しました：3 項目（フォルダ 0）、1 個のフォルダの並び順を読み戻して確かめました");

  img.unmount();
  EXPECT_EQ(img.readOrder().at("/F/"), table.at("/F/"));
  ExpectClean(img);
  img.mount();
  EXPECT_EQ(ReadTree(img.mountPoint() / "F").files,
            (std::map<std::string, std::string>{{longName, "long"}, {"b.txt", "b"}, {"c.txt", "c"}}));
}

// A drive with less room than the work folders need: the quick save is
// refused before anything moves (a directory that cannot grow mid-save
// loses files on some drivers).
class NearlyFullDriveTest : public ::testing::TestWithParam<FsKind> {};

TEST_P(NearlyFullDriveTest, QuickSaveIsRefusedAndNothingMoves) {
  REQUIRE_IMAGES();
  std::vector<FillEntry> entries = {{"Album/"}};
  for (int i = 0; i < 40; ++i)
    entries.push_back({"Album/" + std::to_string(40 - i) + " a track with a long name.mp3", std::to_string(i)});
  FatImage img = Make(GetParam(), entries, 8);
  // Fill the rest of the drive but one cluster.
  struct statvfs room {};
  ASSERT_EQ(statvfs(img.mountPoint().c_str(), &room), 0);
  ASSERT_GT(room.f_bavail * room.f_frsize, 2 * room.f_bsize);
  const uint64_t filler = room.f_bavail * room.f_frsize - room.f_bsize;
  {
    std::ofstream out(img.mountPoint() / "filler.bin", std::ios::binary);
    const std::string chunk(1 << 20, 'f');
    for (uint64_t left = filler; left > 0;) {
      const uint64_t part = std::min<uint64_t>(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(part));
      left -= part;
    }
    ASSERT_TRUE(out.good());
  }
  const DiskOrder before = Remount(img);
  const Contents contents = ReadTree(img.mountPoint());

  const ScriptResult run = RunOrThrow("launch " + img.mountPoint().string() +
                                      "\nwait\nselect Album\ncommand 108\nwait\ncommand 101\nwait\nmenu\n");
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][1], "warning");
  const std::string drive = img.mountPoint().string() + "/Album";
  EXPECT_EQ(messages[0][2].rfind("ドライブ " + drive + " の空き容量が足りません　作業フォルダ用に ", 0), 0u)
      << messages[0][2];
  EXPECT_EQ(MenuState(run.records("menu"), 101), "enabled");
  EXPECT_EQ(ReadTree(img.mountPoint()), contents);
  img.unmount();
  EXPECT_EQ(img.readOrder(), before);
  ExpectClean(img);
}

// fusefat reports no sizes at all (statvfs gives zeros), so there the room
// cannot be known; the kernel's drivers report it.
INSTANTIATE_TEST_SUITE_P(Drives, NearlyFullDriveTest, ::testing::Values(FsKind::exfat),
                         [](const ::testing::TestParamInfo<FsKind>& info) { return std::string(fsName(info.param)); });

// ==== complete save

const std::vector<FillEntry> kDriveEntries = {
    {"Recycled/"},  // first, so its slots stay in front of everything the save creates
    {"Recycled/INFO2", "bin"},
    {"b.txt", "b"},
    {"Music/"},
    {"Music/y.mp3", "y"},
    {"Music/Sub/"},
    {"Music/x.mp3", std::string(70000, 'x')},
    {"Music/Sub/2.mp3", "2"},
    {"Music/Sub/1.mp3", "1"},
    {"a.txt", "a"},
};
const std::vector<std::string> kDriveFolders = {".", "Music", "Music/Sub"};

struct CompleteCase {
  const char* answer;
  bool saved;
  bool recycledKept;
};

std::ostream& operator<<(std::ostream& os, const CompleteCase& c) { return os << c.answer; }

class CompleteSaveTest : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(CompleteSaveTest, SystemFolderQuestionThenWholeDriveThroughTheOtherDrive) {
  REQUIRE_IMAGES();
  const CompleteCase& c = GetParam();
  FatImage target = Make(FsKind::exfat, kDriveEntries);
  FatImage temp = FatImage::makeExfat();
  temp.mount();
  const DiskOrder before = Remount(target);
  const std::string root = target.mountPoint().string();
  const std::string tempRoot = temp.mountPoint().string();

  const ScriptResult run =
      RunOrThrow("launch " + root + "\nwait\nselect .\ncommand 110\nwait\nselect Music\ncommand 108\nwait\n" +
                 ListEachFolder(kDriveFolders) + "select Music\nanswer " + c.answer + "\nchoose " + tempRoot +
                 "\ncommand 103\nwait\nmenu\n");
  const DiskOrder table = ListedOrder(run.lines, kDriveFolders);
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][1], "question");
  EXPECT_EQ(messages[0][2], "「Recycled」と「System Volume Information」を削除しますか？　");
  EXPECT_EQ(Texts(run.records("answer"), 1), std::vector<std::string>{c.answer});
  EXPECT_EQ(Texts(run.records("chosen"), 1), c.saved ? std::vector<std::string>{tempRoot} : std::vector<std::string>{});
  EXPECT_EQ(MenuState(run.records("menu"), 114), c.recycledKept ? "enabled" : "greyed");
  EXPECT_EQ(MenuState(run.records("menu"), 122), "greyed");

  target.unmount();
  temp.unmount();
  // Recycled is not in the table: never moved, it keeps the first place.
  DiskOrder after = target.readOrder();
  DiskOrder unsaved = before;
  ASSERT_EQ(unsaved["/"].front(), "Recycled");
  unsaved["/"].erase(unsaved["/"].begin());
  std::vector<std::string>& rootNames = after["/"];
  const bool kept = !rootNames.empty() && rootNames.front() == "Recycled";
  EXPECT_EQ(kept, c.recycledKept) << testing::PrintToString(rootNames);
  if (kept) rootNames.erase(rootNames.begin());
  for (const std::string& folder : kDriveFolders) {
    ASSERT_NE(table.at(Key(folder)), unsaved.at(Key(folder))) << folder;
    EXPECT_EQ(after.at(Key(folder)), c.saved ? table.at(Key(folder)) : unsaved.at(Key(folder))) << folder;
  }
  EXPECT_EQ(temp.readOrder(), (DiskOrder{{"/", {}}}));  // the temporary folder went
  ExpectClean(target);
  ExpectClean(temp);

  target.mount();
  const Contents filled = Filled(kDriveEntries);
  EXPECT_EQ(ReadTree(target.mountPoint()), c.recycledKept ? filled : WithoutTop(filled, "Recycled"));
}

INSTANTIATE_TEST_SUITE_P(Answers, CompleteSaveTest,
                         ::testing::Values(CompleteCase{"yes", true, false}, CompleteCase{"no", true, true},
                                           CompleteCase{"cancel", false, true}),
                         [](const ::testing::TestParamInfo<CompleteCase>& info) { return info.param.answer; });

// ==== copy to another drive

const std::vector<FillEntry> kCopyEntries = {
    {"Music/"},           {"Music/Sub/"},        {"Music/Sub/1.mp3", "one"},
    {"Music/x.mp3", "x"}, {"Music/y.mp3", "yy"}, {"Music/z.mp3", std::string(40000, 'z')},
    {"keep.txt", "k"},
};

TEST(CopyTest, SubtreeArrivesInTableOrderAndTheTargetStays) {
  REQUIRE_IMAGES();
  FatImage source = Make(FsKind::exfat, kCopyEntries);
  FatImage dest = FatImage::makeExfat();
  dest.mount();
  const DiskOrder before = Remount(source);
  const std::string root = source.mountPoint().string();
  const std::string destRoot = dest.mountPoint().string();

  // The folder being copied is refused, a trailing separator notwithstanding.
  const ScriptResult run = RunOrThrow("launch " + root + "\nwait\nselect Music\ncommand 108\nwait\n" +
                                      ListEachFolder({"Music", "Music/Sub"}) + "select Music\nchoose " + root +
                                      "/Music/\nchoose " + destRoot + "\ncommand 104\nwait\nmenu\n");
  const DiskOrder table = ListedOrder(run.lines, {"Music", "Music/Sub"});
  EXPECT_EQ(run.records("picker").size(), 2u) << run.describe();
  EXPECT_EQ(Texts(run.records("chosen"), 1), (std::vector<std::string>{root + "/Music/", destRoot}));
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  EXPECT_EQ(MenuState(run.records("menu"), 122), "greyed");

  source.unmount();
  dest.unmount();
  const DiskOrder copied = dest.readOrder();
  ASSERT_NE(table.at("/Music/"), before.at("/Music/"));
  EXPECT_EQ(copied.at("/"), table.at("/Music/"));
  EXPECT_EQ(copied.at("/Sub/"), table.at("/Music/Sub/"));
  EXPECT_EQ(copied.size(), 2u);
  EXPECT_EQ(source.readOrder(), before);
  ExpectClean(source);
  ExpectClean(dest);
  source.mount();
  dest.mount();
  EXPECT_EQ(ReadTree(source.mountPoint()), Filled(kCopyEntries));
  EXPECT_EQ(ReadTree(dest.mountPoint()), Filled(kCopyEntries, "Music/"));
}

TEST(CopyTest, StopsAtAFileAlreadyThereAndLeavesItUntouched) {
  REQUIRE_IMAGES();
  FatImage source = Make(FsKind::exfat, kCopyEntries);
  // A folder of the same relative path is reused; a file of one stops the copy.
  const std::vector<FillEntry> present = {{"Sub/"}, {"y.mp3", "EXISTING"}};
  FatImage dest = Make(FsKind::exfat, present);
  const DiskOrder before = Remount(source);
  const std::string root = source.mountPoint().string();
  const std::string destRoot = dest.mountPoint().string();

  const ScriptResult run = RunOrThrow("launch " + root + "\nwait\n" + ListEachFolder({"Music"}) +
                                      "select Music\nchoose " + destRoot + "\ncommand 104\nwait\nstatus\nmenu\n");
  // The fill order: Sub (with 1.mp3), x, y, z; the copy fails at y. (The
  // list ends before the copy's own status.)
  std::vector<std::string> listing;
  for (const std::string& line : run.lines) {
    listing.push_back(line);
    if (line.rfind("status\t1\t", 0) == 0) break;
  }
  ASSERT_EQ(ListedOrder(listing, {"Music"}).at("/Music/"),
            (std::vector<std::string>{"Sub", "x.mp3", "y.mp3", "z.mp3"}));
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][1], "error");
  // The name that exists is named, not a lack of space.
  EXPECT_EQ(messages[0][2], destRoot + "/y.mp3 は既にあります　そのファイルには手を付けていません　");
  EXPECT_EQ(MenuState(run.records("menu"), 104), "enabled");
  EXPECT_EQ(statusText(run, 0).value_or(""),
            "コピーできませんでした：同じ名前の項目が既にあります　コピー先に作った項目は削除しました");

  source.unmount();
  dest.unmount();
  EXPECT_EQ(source.readOrder(), before);
  ExpectClean(source);
  ExpectClean(dest);
  source.mount();
  dest.mount();
  EXPECT_EQ(ReadTree(source.mountPoint()), Filled(kCopyEntries));
  // What the copy made is taken back; what was there before stays.
  const Contents expected{{{"y.mp3", "EXISTING"}}, {"Sub"}};
  EXPECT_EQ(ReadTree(dest.mountPoint()), expected);
}

// ==== abort

struct AbortCase {
  const char* name;
  int command;
  int steps;
};

std::ostream& operator<<(std::ostream& os, const AbortCase& c) { return os << c.name; }

class AbortTest : public ::testing::TestWithParam<AbortCase> {};

// The copies of the run are removed newest first; the target is untouched and not reloaded.
TEST_P(AbortTest, CopiesRemovedInReverseAndTargetUntouched) {
  REQUIRE_IMAGES();
  const AbortCase& c = GetParam();
  const bool complete = c.command == 103;
  FatImage img = Make(FsKind::exfat, kCopyEntries);
  const DiskOrder before = Remount(img);
  const std::string root = img.mountPoint().string();
  // The other drive: a folder on the system's own disk, where order does not matter.
  char pattern[] = "/tmp/qelvo-abort-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path location = pattern;
  const std::string work = complete ? location.string() + "/Qelvo_tmp" : location.string();

  std::vector<FsCall> calls;
  InProcessRun run;
  {
    FsJournal journalOn;
    // A copy asks first: the folder is on a file system that keeps no order.
    run = RunScriptInProcess("launch " + root + "\nwait\nselect Music\nchoose " + location.string() +
                             "\nanswer yes\nabort-after " + std::to_string(c.steps) + "\ncommand " +
                             std::to_string(c.command) + "\nwait\nmenu\n");
    calls = journalOn.Calls();
  }
  std::vector<std::vector<std::string>> shown = run.Records("message");
  std::erase_if(shown, [](const auto& m) { return m[1] == "question"; });
  EXPECT_TRUE(shown.empty()) << run.Text();
  EXPECT_EQ(run.Records("message").size(), complete ? 0u : 1u) << run.Text();
  EXPECT_EQ(MenuState(run.Records("menu"), 122), "greyed");
  EXPECT_EQ(busy.load(), 0);

  // The out pass made exactly `steps` entries below the work folder; the undo
  // removed those, newest first, with nothing else changed and no reload after.
  std::vector<std::string> made, removed;
  bool reloaded = false;
  for (const FsCall& call : calls) {
    const std::string& to = call.op == "CopyOneFile" ? call.other : call.path;
    // The run's journal, and on the saved drive the folder holding it, come and go with it.
    if (to.find("/Qelvo_tmp.journal") != std::string::npos || to == root + "/Qelvo_tmp") continue;
    const bool below = to.rfind(work + "/", 0) == 0;
    if ((call.op == "CopyOneFile" || call.op == "CreateFolder") && below) made.push_back(to);
    if ((call.op == "DeleteOneFile" || call.op == "RemoveFolder") && below) removed.push_back(to);
    if (call.op == "FindFirst" && !made.empty()) reloaded = true;
    if (Changes(call) && !below && !(complete && call.path == work))
      ADD_FAILURE() << "changed outside the work folder: " << call.op << " " << call.path;
  }
  EXPECT_EQ(made.size(), static_cast<size_t>(c.steps));
  EXPECT_EQ(removed, std::vector<std::string>(made.rbegin(), made.rend()));
  EXPECT_FALSE(reloaded);
  EXPECT_EQ(fs::exists(location), true);  // the destination of a copy stays, empty
  EXPECT_TRUE(fs::is_empty(location)) << location;
  fs::remove_all(location);

  img.unmount();
  EXPECT_EQ(img.readOrder(), before);
  ExpectClean(img);
  img.mount();
  EXPECT_EQ(ReadTree(img.mountPoint()), Filled(kCopyEntries));
}

INSTANTIATE_TEST_SUITE_P(Modes, AbortTest, ::testing::Values(AbortCase{"complete", 103, 4}, AbortCase{"copy", 104, 3}),
                         [](const ::testing::TestParamInfo<AbortCase>& info) { return info.param.name; });

// ==== system folders

struct SystemFolderCase {
  const char* name;
  std::string target;  // relative to the mount point
  bool deleted;
};

std::ostream& operator<<(std::ostream& os, const SystemFolderCase& c) { return os << c.name; }

class SystemFolderTest : public ::testing::TestWithParam<SystemFolderCase> {};

TEST_P(SystemFolderTest, RemovedOnlyAtTheRootOfADriveTarget) {
  REQUIRE_IMAGES();
  const SystemFolderCase& c = GetParam();
  const std::vector<FillEntry> entries = {{"RECYCLER/"},
                                          {"RECYCLER/S-1-5/"},
                                          {"RECYCLER/S-1-5/INFO2", "info"},
                                          {"Music/"},
                                          {"Music/Recycled/"},
                                          {"Music/Recycled/keep.txt", "keep"},
                                          {"Recycled/"},
                                          {"System Volume Information/"},
                                          {"System Volume Information/tracking.log", "log"},
                                          {"Music/a.mp3", "a"}};
  FatImage img = Make(FsKind::exfat, entries);
  const DiskOrder before = Remount(img);
  const std::string target = img.mountPoint().string() + c.target;

  const ScriptResult run = RunOrThrow("launch " + target + "\nwait\nmenu\nanswer yes\ncommand 114\nmenu\n");
  const auto menu = run.records("menu");
  const long perMenu = CommandCount();
  ASSERT_EQ(menu.size(), 2u * perMenu);
  EXPECT_EQ(MenuState({menu.begin(), menu.begin() + perMenu}, 114), "enabled");
  EXPECT_EQ(MenuState({menu.begin() + perMenu, menu.end()}, 114), c.deleted ? "greyed" : "enabled");
  // Asked once at a drive root, naming what goes; nothing at all in a folder target.
  const auto messages = run.records("message");
  if (c.deleted) {
    ASSERT_EQ(messages.size(), 1u) << run.describe();
    EXPECT_EQ(messages[0][1], "question");
    EXPECT_EQ(messages[0][2],
              "次のフォルダを中身ごと削除しますか？　\\n\\nRECYCLER\\nRecycled\\nSystem Volume Information");
  } else {
    EXPECT_TRUE(messages.empty()) << run.describe();
  }

  img.unmount();
  DiskOrder expected = before;
  if (c.deleted) {
    expected["/"] = {"Music"};
    std::erase_if(expected, [](const auto& f) { return f.first.rfind("/Music/", 0) != 0 && f.first != "/"; });
  }
  EXPECT_EQ(img.readOrder(), expected);
  ExpectClean(img);
  img.mount();
  const Contents filled = Filled(entries);
  EXPECT_EQ(ReadTree(img.mountPoint()),
            c.deleted ? WithoutTop(WithoutTop(WithoutTop(filled, "RECYCLER"), "Recycled"), "System Volume Information")
                      : filled);
}

INSTANTIATE_TEST_SUITE_P(Targets, SystemFolderTest,
                         ::testing::Values(SystemFolderCase{"drive_root", "", true},
                                           SystemFolderCase{"folder", "/Music", false}),
                         [](const ::testing::TestParamInfo<SystemFolderCase>& info) { return info.param.name; });

// The drive keeps folders of the system's names below the root and, at the
// root, a user's own folders that differ from them only in case: FAT and
// exFAT would open those under the system's names. Nothing is flagged, 114
// stays greyed, the complete save asks nothing, and every file stays.
class SystemNamedUserFoldersTest : public ::testing::TestWithParam<FsKind> {};

TEST_P(SystemNamedUserFoldersTest, NothingOfTheUsersIsDeleted) {
  REQUIRE_IMAGES();
  const std::vector<FillEntry> entries = {{"Music/"},
                                          {"Music/Recycled/"},
                                          {"Music/Recycled/keep.txt", "keep"},
                                          {"Music/RECYCLER/"},
                                          {"Music/System Volume Information/"},
                                          {"Music/System Volume Information/x.log", "x"},
                                          {"Music/a.mp3", "a"},
                                          {"recycled/"},
                                          {"recycled/mine.txt", "mine"},
                                          {"SYSTEM VOLUME INFORMATION/"},
                                          {"SYSTEM VOLUME INFORMATION/notes.txt", "notes"}};
  FatImage target = Make(GetParam(), entries);
  Remount(target);
  FatImage temp = FatImage::makeExfat();
  temp.mount();
  const ScriptResult run = RunOrThrow("launch " + target.mountPoint().string() +
                                      "\nwait\nmenu\nanswer yes\ncommand 114\nselect .\nanswer yes\nchoose " +
                                      temp.mountPoint().string() + "\ncommand 103\nwait\n");
  EXPECT_EQ(MenuState(run.records("menu"), 114), "greyed");
  EXPECT_EQ(run.records("greyed").size(), 1u) << run.describe();
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  EXPECT_EQ(run.records("chosen").size(), 1u) << "the complete save went ahead\n" << run.describe();
  EXPECT_EQ(ReadTree(target.mountPoint()), Filled(entries));
  target.unmount();
  temp.unmount();
  ExpectClean(target);
  ExpectClean(temp);
}

INSTANTIATE_TEST_SUITE_P(Drives, SystemNamedUserFoldersTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const ::testing::TestParamInfo<FsKind>& info) { return std::string(fsName(info.param)); });

// ==== shell launchers

struct LauncherCase {
  const char* name;
  std::string before;  // script lines before the command; ROOT stands for the loaded folder
  int command;
  std::string spawned;  // "" when nothing starts; ROOT as above
  std::string message;  // "" when none
};

std::ostream& operator<<(std::ostream& os, const LauncherCase& c) { return os << c.name; }

std::string WithRoot(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, root);
  return text;
}

class LauncherTest : public ::testing::TestWithParam<LauncherCase> {};

TEST_P(LauncherTest, StartsTheRightProgramOrSaysWhy) {
  const LauncherCase& c = GetParam();
  char pattern[] = "/tmp/qelvo-launch-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  fs::create_directory(root + "/a b");
  ScriptOptions options;
  options.env = {"HOME=/home/qelvo test"};
  const ScriptResult run =
      runScript(WithRoot(c.before, root) + "command " + std::to_string(c.command) + "\nmenu\n", options);
  fs::remove_all(root);
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  EXPECT_EQ(Texts(run.records("spawn"), 1),
            c.spawned.empty() ? std::vector<std::string>{} : std::vector<std::string>{WithRoot(c.spawned, root)});
  const auto messages = run.records("message");
  EXPECT_EQ(Texts(messages, 2), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  if (!messages.empty()) {
    EXPECT_EQ(messages[0][1], "ok");
  }
}

const LauncherCase kLauncherCases[] = {
    {"explorer_nothing_loaded", "", 113, "xdg-open /home/qelvo test", ""},
    {"explorer_root", "launch ROOT\nwait\n", 113, "xdg-open ROOT", ""},
    {"explorer_folder_with_blank", "launch ROOT\nwait\nselect a b\n", 113, "xdg-open ROOT/a b", ""},
    {"restore_nothing_loaded", "", 115, "", ""},
    {"restore_loaded", "launch ROOT\nwait\n", 115, "", "このシステムには「システムの復元」がありません　"},
};

INSTANTIATE_TEST_SUITE_P(Commands, LauncherTest, ::testing::ValuesIn(kLauncherCases),
                         [](const ::testing::TestParamInfo<LauncherCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvo::test
