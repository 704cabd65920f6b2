// What a save tells the user, in process on folders of this machine's own
// file system: the question before writing to a drive that keeps no order,
// the reason a copy failed, and a read-back that finds another order than
// the table's (a listing double behind the port stands for such a drive).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/widgets.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/verify_order.h"
#include "platform/fs.h"
#include "platform/name_codec.h"
#include "support/in_process.h"
#include "tests/support/fault_fs.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a scratch tree: target/Album with three small files, and an empty dest. Each
// file contains its own name, so a save that mixed up contents would show in Files().
class SaveOutcomeTest : public ::testing::Test {
 protected:
  // The folders live on the machine's own file system (ext4 or overlay here),
  // or, for the drive question, on a tmpfs.
  void SetUp() override { MakeFolders("/tmp"); }
  // May be called again within a test to move the tree to another file system; the earlier tree is
  // removed first. mkdtemp fills in the X's in place, so pattern ends up as the real path. The
  // fatal assertion leaves just this function, so a test calling it directly has to check for that
  // itself.
  void MakeFolders(const std::string& under) {
    if (!base.empty()) fs::remove_all(base);
    std::string pattern = under + "/qelvo-outcome-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
    fs::create_directories(base / "target/Album");
    fs::create_directories(base / "dest");
    // Made in reverse, so that sorting by name changes the table's order.
    for (const char* name : {"c.mp3", "b.mp3", "a.mp3"}) std::ofstream(base / "target/Album" / name) << name;
  }
  void TearDown() override { fs::remove_all(base); }

  std::string Target() const { return (base / "target").string(); }
  // Maps each file's path relative to base to its content, so two snapshots compare with ==.
  // Folders are skipped: a leftover empty work folder would not show here and needs its own check.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(base)) {
      if (e.is_directory()) continue;
      std::ifstream in(e.path());
      files[e.path().lexically_relative(base).string()] =
          std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
  }

  fs::path base;
};

// In a message record, field 1 is the kind ("question", "error") and field 2 the text.
std::vector<std::vector<std::string>> Messages(const InProcessRun& run) { return run.Records("message"); }

// The last record for the part wins, so the result is the newest text. It is empty if the part was
// never reported or was reported without text.
std::string StatusPart(const InProcessRun& run, int part) {
  std::string text;
  for (const auto& r : run.Records("status"))
    if (r[1] == std::to_string(part)) text = r.size() > 2 ? r[2] : "";
  return text;
}

TEST_F(SaveOutcomeTest, ADriveThatKeepsNoOrderIsNamedAndNothingIsWrittenUnlessTheUserGoesOn) {
  for (const std::string under : {"/tmp", "/dev/shm"}) {
    SCOPED_TRACE(under);
    ASSERT_NO_FATAL_FAILURE(MakeFolders(under));
    const auto before = Files();
    const std::string question = Target() +
                                 " のファイルシステムは、書き込んだ順に項目を保ちません（FAT・exFAT ではありません）　"
                                 "\\n\\n書き込んでも並び順は変わりません　それでも続けますか？　";
    for (const char* answer : {"no", "cancel"}) {
      const InProcessRun run = RunScriptInProcess("launch " + Target() + "\nwait\nanswer " + answer +
                                                  "\ncommand 101\nwait\nstatus\n");
      ASSERT_EQ(Messages(run).size(), 1u) << run.Text();
      EXPECT_EQ(Messages(run)[0][1], "question");
      EXPECT_EQ(Messages(run)[0][2], question);
      // Yes and No only: a Cancel is not among the box's answers.
      ASSERT_EQ(run.Records("answer").size(), 1u) << run.Text();
      EXPECT_EQ(run.Records("answer")[0][1], "no") << run.Text();
      EXPECT_EQ(StatusPart(run, 0).find("保存しました"), std::string::npos);
      EXPECT_FALSE(fs::exists(base / "target/Qelvo_tmp"));
      EXPECT_EQ(Files(), before);
    }
    const InProcessRun saved =
        RunScriptInProcess("launch " + Target() + "\nwait\nanswer yes\ncommand 101\nwait\nstatus\nlayout\n");
    EXPECT_EQ(Messages(saved).size(), 1u) << saved.Text();
    const std::string outcome = "保存しました：4 項目（フォルダ 1）（このドライブでは並び順を読み戻して確かめられません）";
    EXPECT_EQ(StatusPart(saved, 0), outcome);
    // Shown whole: the first part is as wide as the text needs, wider than
    // the tree's two fifths, and the counts keep the room theirs need.
    int firstEdge = -1, secondEdge = -1;
    for (const auto& record : saved.Records("layout")) {
      if (record[1] != "part") continue;
      (record[2] == "0" ? firstEdge : secondEdge) = std::stoi(record[3]);
    }
    const int needed = widgetServices->StatusTextWidth(DecodeName(outcome).c_str());
    EXPECT_GT(needed, 2 * 800 / 5) << "the test needs an outcome wider than the tree";
    EXPECT_EQ(firstEdge, needed) << saved.Text();
    EXPECT_EQ(secondEdge, 800) << saved.Text();
    EXPECT_LE(firstEdge + widgetServices->StatusTextWidth(DecodeName(StatusPart(saved, 1)).c_str()), 800) << saved.Text();
    EXPECT_EQ(Files(), before);
  }
}

// ---- failures named

struct ReasonCase {
  const char* name;
  FsError reason;
  std::string message;  // DEST stands for the destination, FILE for the file's place there
  std::string status;   // status part 0 afterwards
};

// GoogleTest prints a failing parameter through this operator; without it the struct would appear
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const ReasonCase& c) { return os << c.name; }

std::string Filled(std::string text, const std::string& dest, const std::string& file) {
  for (size_t at; (at = text.find("DEST")) != std::string::npos;) text.replace(at, 4, dest);
  for (size_t at; (at = text.find("FILE")) != std::string::npos;) text.replace(at, 4, file);
  return text;
}

// A failed copy takes back what it made in the destination.
#define TAKEN_BACK "　コピー先に作った項目は削除しました"
const ReasonCase kReasons[] = {
    {"no_space", FsError::NoSpace, "コピー先ドライブ DEST の空き容量が不足です　", "コピーできませんでした：空き容量が足りません" TAKEN_BACK},
    {"exists", FsError::Exists, "FILE は既にあります　そのファイルには手を付けていません　",
     "コピーできませんでした：同じ名前の項目が既にあります" TAKEN_BACK},
    {"read_only", FsError::ReadOnly, "FILE に書き込めません（読み取り専用か、アクセスが拒否されました）　",
     "コピーできませんでした：読み取り専用か、アクセスが拒否されました" TAKEN_BACK},
    {"gone", FsError::Gone, "ドライブ DEST が見つかりません　取り外されていないか確かめてください　",
     "コピーできませんでした：ドライブが見つかりません" TAKEN_BACK},
    {"not_found", FsError::NotFound, "FILE が見つかりません　", "コピーできませんでした：項目が見つかりません" TAKEN_BACK},
    {"other", FsError::Other, "FILE に書き込めませんでした　\\n\\ninjected fault", "コピーできませんでした：injected fault" TAKEN_BACK},
};

class CopyFailureTest : public SaveOutcomeTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(CopyFailureTest, TheMessageNamesTheCauseAndThePath) {
  const ReasonCase& c = GetParam();
  const auto before = Files();
  InstallFaultInjector();
  ResetCallCounts();
  // Failing the first copy means that nothing has arrived in dest yet, so the file snapshot has to
  // match exactly afterwards.
  FailCallWith(FsOperation::CopyOneFile, 1, c.reason);
  const std::string dest = (base / "dest").string();
  const InProcessRun run = RunScriptInProcess("launch " + Target() + "\nwait\nselect Album\nchoose " + dest +
                                              "\nanswer yes\ncommand 104\nwait\nstatus\n");
  // Removed before the first assertion, so that a fatal failure below cannot leave the injector
  // active for later tests.
  RemoveFaultInjector();
  EXPECT_EQ(StatusPart(run, 0), c.status);
  // The question answered by the script is left out; what remains must be the one report of the
  // failure.
  std::vector<std::string> shown;
  for (const auto& m : Messages(run))
    if (m[1] != "question") shown.push_back(m[1] + " " + m[2]);
  // The first file of the album in the table is c.mp3 (as listed: made first,
  // on this file system not always listed first).
  ASSERT_EQ(shown.size(), 1u) << run.Text();
  const std::string prefix = "error ";
  // The listing order depends on the file system, so whichever of the three files was copied first
  // may be the one named.
  bool matched = false;
  for (const char* file : {"a.mp3", "b.mp3", "c.mp3"})
    matched = matched || shown[0] == prefix + Filled(c.message, dest, dest + "/" + file);
  EXPECT_TRUE(matched) << shown[0];
  EXPECT_EQ(Files(), before);
  // The failure path has to bring the busy count back to zero as well, not just a successful run.
  EXPECT_EQ(busy.load(), 0);
}

// The name becomes part of the test's name, so names in kReasons must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reasons, CopyFailureTest, ::testing::ValuesIn(kReasons),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

// ---- the read-back: one progress step per folder it reads

TEST_F(SaveOutcomeTest, ReadBackStepsOncePerFolderAndFindsAnOrderThatIsNotOnDisk) {
  fs::create_directories(base / "target/Album/Disc 2");
  std::ofstream(base / "target/Album/Disc 2/d.mp3") << "d";
  // The table as loaded: what the listing gives, so it reads back the same.
  const InProcessRun run = RunScriptInProcess("launch " + Target() + "\nwait\n");
  ASSERT_EQ(run.status, 0) << run.Text();
  SaveRun saved{};
  saved.mode = Quick;
  // Root 0 up to entryCount covers the complete table, as if the whole target had been saved.
  saved.root = 0;
  saved.end = entryCount;
  int steps = 0;
  // The last member is handed to the callback as its argument, which is how the steps reach the
  // local counter.
  const Progress counting{nullptr, [](void* count) { ++*static_cast<int*>(count); }, nullptr, &steps};
  std::vector<int32_t> differing;
  EXPECT_EQ(WrittenFolderCount(saved), 3);  // the target, Album and Disc 2
  EXPECT_EQ(VerifyWrittenOrder(saved, &differing, counting), 3);
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(differing.empty());

  // Album's first two files exchanged in the table only: Album differs.
  const int32_t album = 1;
  ASSERT_TRUE(EntryTable[album]->isFolder);
  // Steps over subfolders to reach the first file directly in Album. If Disc 2 stood at index 2
  // with d.mp3 at 3, SubtreeEnd(2) would be 4 and first would become 4.
  int32_t first = album + 1;
  while (EntryTable[first]->isFolder) first = SubtreeEnd(first);
  // For a file, SubtreeEnd is the next index. Folders are passed over again, because exchanging a
  // folder's slot alone would part it from the entries below it.
  int32_t second = SubtreeEnd(first);
  while (second < SubtreeEnd(album) && EntryTable[second]->isFolder) second = SubtreeEnd(second);
  // Guards the swap: past the end of Album's subtree, second would no longer be one of its files.
  ASSERT_LT(second, SubtreeEnd(album));
  std::swap(EntryTable[first], EntryTable[second]);
  // Still three folders read: a difference is reported through the list and does not stop the
  // read-back. Disc 2 and the target keep their order and must not be listed.
  EXPECT_EQ(VerifyWrittenOrder(saved, &differing), 3);
  EXPECT_EQ(differing, std::vector<int32_t>{album});
  // Puts the shared table back in the order it was loaded in.
  std::swap(EntryTable[first], EntryTable[second]);
}

namespace {
// A drive that keeps the written order, whose listing shows it everywhere
// but in folders named "Disc 2" (a driver's own listing there, the disk not readable).
FileServices hidingDisc2;
bool IsDisc2(const char16_t* path) {
  const std::u16string text(path);
  const std::u16string name = u"/Disc 2";
  return text.size() >= name.size() && text.compare(text.size() - name.size(), name.size(), name) == 0;
}
int KeepsOrder(const char16_t*) { return 1; }
int ListsOrderButInDisc2(const char16_t* path) { return IsDisc2(path) ? 0 : 1; }
}  // namespace

// A folder whose listing cannot show the order is passed over, not taken for
// one that differs: it is neither compared nor named.
TEST_F(SaveOutcomeTest, ReadBackPassesOverAFolderWhoseListingCannotShowTheOrder) {
  fs::create_directories(base / "target/Album/Disc 2");
  for (const char* name : {"e.mp3", "d.mp3"}) std::ofstream(base / "target/Album/Disc 2" / name) << name;
  const InProcessRun run = RunScriptInProcess("launch " + Target() + "\nwait\n");
  ASSERT_EQ(run.status, 0) << run.Text();
  SaveRun saved{};
  saved.mode = Quick;
  saved.root = 0;
  saved.end = entryCount;
  hidingDisc2 = platformFileServices;
  hidingDisc2.KeepsWriteOrder = KeepsOrder;
  hidingDisc2.ListsWriteOrder = ListsOrderButInDisc2;
  const FileServices* kept = fileServices;
  fileServices = &hidingDisc2;
  int32_t disc2 = -1;
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i]->isFolder && TextEqual(EntryTable[i]->name, u"Disc 2")) disc2 = i;
  ASSERT_GE(disc2, 0);
  ASSERT_EQ(SubtreeEnd(disc2), disc2 + 3);
  std::swap(EntryTable[disc2 + 1], EntryTable[disc2 + 2]);  // Disc 2 now differs from its listing
  std::vector<int32_t> differing;
  EXPECT_EQ(VerifyWrittenOrder(saved, &differing), 2);  // the target and Album
  EXPECT_TRUE(differing.empty());
  fileServices = &platformFileServices;
  EXPECT_EQ(VerifyWrittenOrder(saved, &differing), 3) << "where the listing counts, Disc 2 differs";
  EXPECT_EQ(differing, std::vector<int32_t>{disc2});
  std::swap(EntryTable[disc2 + 1], EntryTable[disc2 + 2]);
  fileServices = kept;
}

// ---- what the status bar says after a run that did not write everything

TEST_F(SaveOutcomeTest, StatusSaysWhatFailedOrWasAbortedAndThatTheDiskIsAsItWas) {
  struct Case {
    const char* name;
    FsOperation op;  // failed with its reason; Count: none
    FsError reason;
    std::string lines;
    std::string status;
  };
  const std::string dest = (base / "dest").string();
  const Case cases[] = {
      {"quick save, no space", FsOperation::MoveIntoOwnFolder, FsError::NoSpace, "answer yes\ncommand 101\nwait\n",
       "保存できませんでした：空き容量が足りません　ディスク上の並び順は元のままです"},
      {"quick save, read-only", FsOperation::MoveIntoOwnFolder, FsError::ReadOnly, "answer yes\ncommand 101\nwait\n",
       "保存できませんでした：読み取り専用か、アクセスが拒否されました　ディスク上の並び順は元のままです"},
      {"copy, aborted", FsOperation::Count, FsError::None,
       "choose " + dest + "\nanswer yes\nabort-after 1\ncommand 104\nwait\n", "コピーを中止しました"},
  };
  const auto before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFaultInjector();
    ResetCallCounts();
    if (c.op != FsOperation::Count) FailCallWith(c.op, 2, c.reason);
    const InProcessRun run =
        RunScriptInProcess("launch " + Target() + "\nwait\nselect Album\n" + c.lines + "status\n");
    RemoveFaultInjector();
    EXPECT_EQ(StatusPart(run, 0), c.status) << run.Text();
    fs::remove_all(base / "dest");
    fs::create_directories(base / "dest");
    EXPECT_EQ(Files(), before);
  }
}

// ---- a read-back that finds another order

// A drive that says it keeps and shows the order, and then, once the save
// has made its work folder, lists the tracks of every folder in reverse name
// order (everything else where it stands).
FileServices lying;
// Off while the table is loaded, so the program first sees the true listing. It has to be cleared
// before each run, since nothing in the double turns it off.
bool lyingNow = false;

// A listing read in advance, with next as the index of the entry to hand out. It is owned by the
// handle made in FindFirstReversed and freed in FindCloseReversed.
struct ListedFolder {
  std::vector<FindData> entries;
  size_t next = 0;
};

// Serves both capability queries. A yes to them gets the save past the question about drives that
// keep no order and on to the read-back.
int KeepsAndLists(const char16_t*) { return 1; }
// Creating the work folder marks the point after loading and before the read-back, so the listings
// change from here on.
int CreateFolderThenLie(const char16_t* path) {
  lyingNow = true;
  return platformFileServices.CreateFolder(path);
}
// Reads the real folder to its end, closes the real handle and returns a handle to the rearranged
// copy. An empty or failed search, or one made before the switch, is passed through untouched.
FindHandle FindFirstReversed(const char16_t* pattern, FindData* data) {
  FindHandle real = platformFileServices.FindFirst(pattern, data);
  if (real == nullptr || !lyingNow) return real;
  auto* listed = new ListedFolder;
  // A do loop, because FindFirst has already filled data with the first entry.
  do listed->entries.push_back(*data);
  while (platformFileServices.FindNext(real, data));
  platformFileServices.FindClose(real);
  std::vector<size_t> tracks;
  for (size_t i = 0; i < listed->entries.size(); ++i)
    if (std::u16string(listed->entries[i].name).ends_with(u".mp3")) tracks.push_back(i);
  std::vector<FindData> sorted;
  for (size_t i : tracks) sorted.push_back(listed->entries[i]);
  std::sort(sorted.begin(), sorted.end(), [](const FindData& x, const FindData& y) {
    return std::u16string(x.name) > std::u16string(y.name);
  });
  // The tracks go back into the positions tracks held, so other entries do not move: a.mp3, Sub,
  // c.mp3, b.mp3 becomes c.mp3, Sub, b.mp3, a.mp3.
  for (size_t k = 0; k < tracks.size(); ++k) listed->entries[tracks[k]] = sorted[k];
  *data = listed->entries[listed->next++];
  // The low bit marks the handle as one of the double's. It is free in a ListedFolder pointer
  // because of the type's alignment; the scheme relies on platform handles having it clear.
  return reinterpret_cast<FindHandle>(reinterpret_cast<uintptr_t>(listed) | 1);
}
// Returns null for a platform handle, which tells the callers to forward the call.
ListedFolder* Listed(FindHandle handle) {
  const auto bits = reinterpret_cast<uintptr_t>(handle);
  return (bits & 1) ? reinterpret_cast<ListedFolder*>(bits & ~uintptr_t{1}) : nullptr;
}
int FindNextReversed(FindHandle handle, FindData* data) {
  ListedFolder* listed = Listed(handle);
  // Decided by the handle and not by lyingNow: a search opened before the switch must still be
  // finished by the platform.
  if (listed == nullptr) return platformFileServices.FindNext(handle, data);
  if (listed->next >= listed->entries.size()) return 0;
  *data = listed->entries[listed->next++];
  return 1;
}
void FindCloseReversed(FindHandle handle) {
  if (ListedFolder* listed = Listed(handle)) {
    delete listed;
  } else {
    platformFileServices.FindClose(handle);
  }
}

TEST_F(SaveOutcomeTest, AnOrderThatIsNotOnDiskIsReportedAndWrittenAgainOnRequest) {
  // Starts as a full copy, so calls that are not replaced reach the real file system. The three
  // Find functions must be replaced together, since they share the marked handles.
  lying = platformFileServices;
  lying.KeepsWriteOrder = KeepsAndLists;
  lying.ListsWriteOrder = KeepsAndLists;
  lying.CreateFolder = CreateFolderThenLie;
  lying.FindFirst = FindFirstReversed;
  lying.FindNext = FindNextReversed;
  lying.FindClose = FindCloseReversed;
  const auto before = Files();
  const std::string question = "次のフォルダの並び順が、ディスク上で表のとおりになっていません　\\n\\n" + Target() +
                               "/Album\\n\\nもう一度書き込みますか？　";
  // With "yes" the order is written again, still reads back wrong and is asked about a second
  // time; the second answer ends it.
  for (const std::string answers : {"no", "yes\nanswer no"}) {
    lyingNow = false;
    const FileServices* saved = fileServices;
    fileServices = &lying;
    const InProcessRun run = RunScriptInProcess("launch " + Target() + "\nwait\nselect Album\ncommand 108\nwait\nanswer " +
                                                answers + "\ncommand 101\nwait\nstatus\n");
    // Restored before the fatal assertion below, which would otherwise leave the double in place
    // for later tests.
    fileServices = saved;
    const size_t asked = answers == "no" ? 1 : 2;
    ASSERT_EQ(Messages(run).size(), asked) << run.Text();
    for (const auto& m : Messages(run)) {
      EXPECT_EQ(m[1], "error");
      EXPECT_EQ(m[2], question);
    }
    // Three items and no folder: with Album selected the save covers its tracks, not Album itself.
    // The one differing folder is Album.
    EXPECT_EQ(StatusPart(run, 0), "保存しました：3 項目（フォルダ 0）。ただし 1 個のフォルダの並び順がディスク上で違います");
    EXPECT_EQ(Files(), before) << "every file is still there, twice written or once";
    EXPECT_FALSE(fs::exists(base / "target/Album/Qelvo_tmp"));
  }
}

}  // namespace
