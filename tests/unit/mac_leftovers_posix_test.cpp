// Recognising what a Mac leaves, on files made here, and removing one entry
// when the disk has changed since the load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/mac_leftovers.h"
#include "ops/scan.h"
#include "platform/name_codec.h"
#include "support/table_check.h"
#include "tests/support/fault_fs.h"

namespace fs = std::filesystem;

namespace {

// The explicit length is needed because the bytes start with NUL: built from the pointer alone,
// the string would be empty.
const std::string kAppleDouble("\x00\x05\x16\x07\x00\x02\x00\x00", 8);
// The literal is split because B is a hex digit: joined, "\x01B" would be read as the single byte
// 0x1B.
const std::string kFinderStore("\x00\x00\x00\x01" "Bud1", 8);

// Gives each test its own folder on the real disk and a cleared application state. The entry table
// is global, so it is reset both before and after a test, and no entries carry over from one test
// to the next.
class MacLeftoverFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qelvo-mac-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    ResetApplicationState();
  }
  void TearDown() override {
    ResetApplicationState();
    fs::remove_all(root);
  }
  // Replaces a file that is already there, which the removal test uses to change a file behind the
  // table's back. The stream is a temporary, so it is closed, and the bytes are written out, when
  // the statement ends.
  void Write(const std::string& relative, const std::string& bytes) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << bytes;
  }
  std::u16string U(const std::string& relative) const { return DecodeName((root / relative).string()); }
  // Finds the first entry with this bare name in any folder, so a test must use each name once.
  // Tests look an index up again for every call instead of keeping it, because a removal changes
  // the table.
  int32_t IndexOf(const std::u16string& name) const {
    for (int32_t i = 0; i < entryCount; ++i)
      if (EntryTable[i]->name == name) return i;
    return -1;
  }
  // Empties the table by hand before the scan, so the entries counted afterwards come from this
  // scan alone.
  void Scan() {
    entryCount = 0;
    ResetEntryStorage();
    ASSERT_EQ(ScanTarget(DecodeName(root.string()).c_str(), kNoProgress), 1);
  }

  fs::path root;
};

TEST_F(MacLeftoverFiles, KnownByNameAndFirstBytesTogether) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t kind;
  };
  // The two kinds differ in how much must match. For a "._" name the first four bytes decide: four
  // are enough, three are not. For ".DS_Store" all eight count: seven are too few, and "Bud2"
  // fails on the last one.
  const Case cases[] = {
      {"._01 Song.mp3", kAppleDouble + std::string(4088, '\0'), kAppleDoubleFile},
      {"._x", kAppleDouble.substr(0, 4), kAppleDoubleFile},  // the magic alone is enough
      {"._.DS_Store", kAppleDouble, kAppleDoubleFile},
      {"._", kAppleDouble, kAppleDoubleFile},
      {"._x", kAppleDouble.substr(0, 3), kNoMacLeftover},  // cut short
      {"._x", "", kNoMacLeftover},
      {"._notes.txt", "my notes", kNoMacLeftover},
      {"._x", std::string("\x00\x05\x16\x06", 4), kNoMacLeftover},  // AppleSingle's magic
      {"._x", kFinderStore, kNoMacLeftover},
      {"Song.mp3", kAppleDouble, kNoMacLeftover},  // the bytes without the name
      {"_.x", kAppleDouble, kNoMacLeftover},
      {"x._y", kAppleDouble, kNoMacLeftover},
      {".DS_Store", kFinderStore + std::string(6140, '\0'), kFinderStoreFile},
      {".DS_Store", kFinderStore, kFinderStoreFile},
      {".DS_Store", kFinderStore.substr(0, 7), kNoMacLeftover},
      {".DS_Store", std::string("\x00\x00\x00\x01" "Bud2", 8), kNoMacLeftover},
      {".DS_Store", kAppleDouble, kNoMacLeftover},
      {".ds_store", kFinderStore, kNoMacLeftover},  // the Finder writes its own case
      {"DS_Store", kFinderStore, kNoMacLeftover},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes");
    Write(c.name, c.bytes);
    EXPECT_EQ(MacLeftoverFileKind(DecodeName(c.name).c_str(), U(c.name).c_str()), c.kind);
    fs::remove(root / c.name);
  }
  // This file was never written, so a right name whose bytes cannot be read counts as no leftover.
  EXPECT_EQ(MacLeftoverFileKind(u"._gone", U("._gone").c_str()), kNoMacLeftover) << "nothing to read";
}

TEST_F(MacLeftoverFiles, RootFolderNamesAreTheMacsOwnExactly) {
  for (const char16_t* name : {u".Trashes", u".fseventsd", u".Spotlight-V100", u".TemporaryItems"})
    EXPECT_EQ(IsMacRootFolderName(name), 1) << EncodeName(std::u16string_view(name));
  // Near misses: another case, a missing dot, a trailing space and one more digit. The names of
  // leftover files are not folder names either.
  for (const char16_t* name : {u".trashes", u"Trashes", u".Trashes ", u".Spotlight-V1000", u".DS_Store", u"._x"})
    EXPECT_EQ(IsMacRootFolderName(name), 0);
}

// A folder target is no drive root: its ".Trashes" is the user's, its files are marked.
TEST_F(MacLeftoverFiles, TheScanMarksFilesAndNoRootFolderOfAFolderTarget) {
  Write("._a.mp3", kAppleDouble);
  Write("a.mp3", "a");
  Write(".Trashes/._b.mp3", kAppleDouble);
  Write(".Trashes/.DS_Store", kFinderStore);
  Write("._notes.txt", "notes");
  Scan();
  EXPECT_EQ(EntryTable[IndexOf(u"._a.mp3")]->macLeftover, kAppleDoubleFile);
  EXPECT_EQ(EntryTable[IndexOf(u".Trashes")]->macLeftover, kNoMacLeftover);
  EXPECT_EQ(EntryTable[IndexOf(u"._b.mp3")]->macLeftover, kAppleDoubleFile);
  EXPECT_EQ(EntryTable[IndexOf(u".DS_Store")]->macLeftover, kFinderStoreFile);
  EXPECT_EQ(EntryTable[IndexOf(u"._notes.txt")]->macLeftover, kNoMacLeftover);
  EXPECT_EQ(CountMacLeftovers(), 3);
  MacLeftoverSummary summary;
  SumMacLeftovers(&summary);
  EXPECT_EQ(summary.files, 3);
  EXPECT_EQ(summary.folders, 0);
  // The sizes are those on disk: two files of 8 bytes and one of 8 make 24. The "a.mp3" and
  // "._notes.txt" files are not marked and add nothing.
  EXPECT_EQ(summary.bytes, 2 * kAppleDouble.size() + kFinderStore.size());
}

// Between the load and the removal the disk may change: a file that is no
// longer the Mac's stays, one already gone just leaves the table.
TEST_F(MacLeftoverFiles, RemovalChecksAgainWhatIsThereNow) {
  Write("._rewritten", kAppleDouble);
  Write("._gone", kAppleDouble);
  Write("._still", kAppleDouble);
  Write("keep.mp3", "keep");
  Scan();
  ASSERT_EQ(CountMacLeftovers(), 3);
  // The table still marks both files from the scan, so only a fresh look at the disk can tell that
  // one has changed and the other is gone.
  Write("._rewritten", "the user's own text now");
  fs::remove(root / "._gone");
  FsFailure failure;

  // Keeping the file also clears its mark, while the entry stays in the table. It therefore no
  // longer counts as a leftover.
  EXPECT_EQ(RemoveMacLeftover(IndexOf(u"._rewritten"), &failure), kLeftoverKept);
  EXPECT_EQ(EntryTable[IndexOf(u"._rewritten")]->macLeftover, kNoMacLeftover);
  EXPECT_TRUE(fs::exists(root / "._rewritten"));

  // A file that is already gone gives the same result as one deleted here, since either way the
  // entry has to leave the table.
  EXPECT_EQ(RemoveMacLeftover(IndexOf(u"._gone"), &failure), kLeftoverRemoved);
  EXPECT_EQ(IndexOf(u"._gone"), -1);

  EXPECT_EQ(RemoveMacLeftover(IndexOf(u"._still"), &failure), kLeftoverRemoved);
  EXPECT_EQ(failure.reason, FsError::None);
  EXPECT_FALSE(fs::exists(root / "._still"));
  EXPECT_EQ(IndexOf(u"._still"), -1);

  EXPECT_EQ(CountMacLeftovers(), 0);
  // The scan made five entries, the root and four files. Two were removed and the rewritten one
  // was only unmarked, which leaves three.
  EXPECT_EQ(entryCount, 3);  // the root, ._rewritten, keep.mp3
  EXPECT_EQ(CheckTableInvariants(), "");
  EXPECT_TRUE(fs::exists(root / "keep.mp3"));
}

// A file that cannot be read again is not known to differ: it stays marked
// and the failure says why.
TEST_F(MacLeftoverFiles, AFileThatCannotBeReadAgainIsAFailureNotAChange) {
  // One file serves all three cases, because a failed removal must leave the disk, the entry and
  // its mark as they were.
  Write("._a", kAppleDouble);
  Scan();
  struct Case {
    FsOperation op;
    FsError reason;
  };
  // Each case breaks a different step of the removal. Even the reason Gone, when it comes from
  // opening the file, is a failure here and does not drop the entry.
  for (const Case& c : {Case{FsOperation::OpenRead, FsError::Gone}, Case{FsOperation::ReadFile, FsError::Other},
                        Case{FsOperation::GetAttributes, FsError::ReadOnly}}) {
    SCOPED_TRACE(static_cast<int>(c.op));
    InstallFaultInjector();
    FailCallWith(c.op, 1, c.reason);
    FsFailure failure;
    const int32_t result = RemoveMacLeftover(IndexOf(u"._a"), &failure);
    // The injector comes out before the checks, so an ASSERT that ends the test early cannot leave
    // it installed for later tests.
    RemoveFaultInjector();
    EXPECT_EQ(result, kLeftoverFailed);
    EXPECT_EQ(failure.reason, c.reason);
    // Has to be an ASSERT, as the next line uses the index to read the table.
    ASSERT_NE(IndexOf(u"._a"), -1);
    EXPECT_EQ(EntryTable[IndexOf(u"._a")]->macLeftover, kAppleDoubleFile);
    EXPECT_TRUE(fs::exists(root / "._a"));
  }
}

}  // namespace
