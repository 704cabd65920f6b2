// The Win32 file back end against the system itself (under Wine on Linux):
// each call keeps the effect and the failure the core relies on. Wine sorts
// enumerations, so the order of entries is proven on Linux, not here.
#include <windows.h>
#include <winioctl.h>

#include "model/entry_table.h"
#include "ops/scan.h"
#include "platform/fs.h"
#include "tests/support/fs_reasons.h"
#include "platform/win32/fs_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
// The tests call the back end through this table of function pointers, and set up and verify with
// direct Win32 calls or the standard library, so a fault in the back end can't hide itself.
const FileServices& services = platformFileServices;

// wchar_t is 16 bits on Windows, so only the pointer type changes. The result borrows the string's
// buffer: with a temporary, as in U(At(L"x")), it is valid only until the end of the full
// expression, so pass it straight to a call and don't store it.
const char16_t* U(const std::wstring& text) { return reinterpret_cast<const char16_t*>(text.c_str()); }

// Widens char by char with no decoding, so it suits ASCII text only.
std::u16string Widen(const char* ascii) { return std::u16string(ascii, ascii + strlen(ascii)); }

// Binary mode keeps line ends and Ctrl-Z as they are on disk. A file that can't be opened reads as
// an empty string, so a comparison with expected bytes fails rather than throws.
std::string ReadAll(const std::wstring& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the content of an existing file. The stream closes on return, so no handle is left open
// to disturb the delete, move or unshared open that follows.
void WriteAll(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(fs::path(path), std::ios::binary);
  out << bytes;
}

// True for files and folders alike.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives each test a new folder under the temp directory and removes it afterwards, so the tests
// can reuse plain names such as "file" and "missing".
class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // GetTempPathW ends its result with a backslash, so no separator is added. Process id and tick
    // count keep parallel and repeated runs apart; should the name exist after all,
    // CreateDirectoryW fails and the test body doesn't run.
    root = std::wstring(temp) + L"qelvo-fs-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64());
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  }
  void TearDown() override {
    // Read-only files first lose the attribute, or removal stops at them.
    std::error_code ignored;
    for (const auto& each : fs::recursive_directory_iterator(root, ignored))
      SetFileAttributesW(each.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(root, ignored);
  }
  std::wstring At(const std::wstring& name) const { return root + L"\\" + name; }

  std::wstring root;
};

// Walks one folder through its life: absent, created, refused a second time, refused removal while
// it holds a file, removed, and absent again. A refused call must also leave what was there as it
// was.
TEST_F(Win32Files, FoldersAreCreatedOnceAndRemovedOnlyWhenEmpty) {
  const std::wstring folder = At(L"フォルダ");
  EXPECT_EQ(services.GetAttributes(U(folder)), kInvalidFileAttributes);
  EXPECT_EQ(services.CreateFolder(U(folder)), 1);
  EXPECT_NE(services.GetAttributes(U(folder)) & kFileAttributeDirectory, 0u);
  EXPECT_EQ(services.CreateFolder(U(folder)), 0) << "an existing folder";

  WriteAll(At(L"file"), "x");
  EXPECT_EQ(services.CreateFolder(U(At(L"file"))), 0) << "a file is in the way";
  EXPECT_EQ(services.GetAttributes(U(At(L"file"))) & kFileAttributeDirectory, 0u);

  WriteAll(folder + L"\\inside", "y");
  EXPECT_EQ(services.RemoveFolder(U(folder)), 0) << "not empty";
  EXPECT_TRUE(Exists(folder + L"\\inside"));
  ASSERT_TRUE(DeleteFileW((folder + L"\\inside").c_str()));
  EXPECT_EQ(services.RemoveFolder(U(folder)), 1);
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(services.RemoveFolder(U(folder)), 0) << "already gone";
}

TEST_F(Win32Files, MoveAndCopyNeverReplaceButMoveReplacingDoes) {
  struct Case {
    const char* name;
    // A pointer to a member that is itself a function pointer: services.*c.operation fetches the
    // entry from the table, and the second pair of parentheses calls it. Move and copy thus share
    // the checks and differ only in sourceStays.
    int (*FileServices::*operation)(const char16_t*, const char16_t*);
    bool sourceStays;
  };
  const Case cases[] = {
      {"MoveOneFile", &FileServices::MoveOneFile, false},
      {"CopyOneFile", &FileServices::CopyOneFile, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring source = At(L"source.mp3");
    const std::wstring target = At(L"target.mp3");
    WriteAll(source, "source bytes");
    WriteAll(target, "target bytes");
    // The refusal has to leave both files untouched, so both contents are read back. The same call
    // must then succeed once the target is gone.
    EXPECT_EQ((services.*c.operation)(U(source), U(target)), 0) << "the target exists";
    EXPECT_EQ(ReadAll(target), "target bytes");
    EXPECT_EQ(ReadAll(source), "source bytes");

    ASSERT_TRUE(DeleteFileW(target.c_str()));
    EXPECT_EQ((services.*c.operation)(U(source), U(target)), 1);
    EXPECT_EQ(ReadAll(target), "source bytes");
    EXPECT_EQ(Exists(source), c.sourceStays);
    // The next round needs both names free. After a move the source is already gone, so the
    // results of these deletes are not checked.
    DeleteFileW(source.c_str());
    DeleteFileW(target.c_str());
  }

  const std::wstring source = At(L"new");
  const std::wstring target = At(L"old");
  WriteAll(source, "new bytes");
  // The old content is longer on purpose: if the new bytes were written over it without
  // truncation, its tail would show up in the comparison below.
  WriteAll(target, "old bytes, longer than the new ones");
  EXPECT_EQ(services.MoveFileReplace(U(source), U(target)), 1);
  EXPECT_EQ(ReadAll(target), "new bytes");
  EXPECT_FALSE(Exists(source));
  EXPECT_EQ(services.MoveFileReplace(U(source), U(target)), 0) << "no source";
}

TEST_F(Win32Files, DeleteRemovesOneFileAndFailsWhereTheSystemRefuses) {
  WriteAll(At(L"plain"), "a");
  WriteAll(At(L"read-only"), "b");
  // The attribute must make DeleteOneFile fail, not be cleared on the way. The fixture's TearDown
  // resets it later so that the folder can be removed.
  ASSERT_TRUE(SetFileAttributesW(At(L"read-only").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryW(At(L"folder").c_str(), nullptr));

  EXPECT_EQ(services.DeleteOneFile(U(At(L"plain"))), 1);
  EXPECT_FALSE(Exists(At(L"plain")));
  EXPECT_EQ(services.DeleteOneFile(U(At(L"plain"))), 0) << "already gone";
  EXPECT_EQ(services.DeleteOneFile(U(At(L"read-only"))), 0);
  EXPECT_TRUE(Exists(At(L"read-only")));
  EXPECT_EQ(services.DeleteOneFile(U(At(L"folder"))), 0) << "a folder is not a file";
  EXPECT_TRUE(Exists(At(L"folder")));
}

TEST_F(Win32Files, EnumerationReturnsDotsAndEveryEntryWithItsKind) {
  ASSERT_TRUE(CreateDirectoryW(At(L"Album").c_str(), nullptr));
  WriteAll(At(L"01 トラック.mp3"), "1");
  WriteAll(At(L"b"), "2");
  WriteAll(At(L".hidden"), "3");  // hidden under Wine: still listed
  WriteAll(At(L"Album\\not listed here"), "4");

  // A map compares equal whatever order the entries arrive in, and emplace reports a repeated name
  // through its second member, so a duplicate is caught rather than merged.
  std::map<std::u16string, bool> found;  // name -> is a folder
  FindData data;
  const std::wstring pattern = root + L"\\*.*";
  FindHandle search = services.FindFirst(U(pattern), &data);
  ASSERT_NE(search, nullptr);
  // FindFirst has already filled data with the first entry, so the body runs before the first
  // FindNext; a plain while loop would lose that entry.
  do {
    EXPECT_TRUE(found.emplace(data.name, (data.attributes & kFileAttributeDirectory) != 0).second)
        << "listed twice";
  } while (services.FindNext(search, &data));
  services.FindClose(search);

  const std::map<std::u16string, bool> expected = {
      {u".", true}, {u"..", true}, {u"Album", true}, {u"01 トラック.mp3", false}, {u"b", false},
      {u".hidden", false}};
  EXPECT_EQ(found, expected);

  // A null handle means no search was started, so there is nothing to pass to FindClose.
  EXPECT_EQ(services.FindFirst(U(At(L"missing\\*.*")), &data), nullptr);
}

// Makes folder\\link a junction to folder\\target (which holds a file).
// Returns the system's error when it makes no junction.
DWORD MakeJunction(const std::wstring& folder) {
  const std::wstring target = folder + L"\\target";
  const std::wstring link = folder + L"\\link";
  // The link has to exist as an empty folder first, because the reparse point is then set on that
  // folder.
  if (!CreateDirectoryW(target.c_str(), nullptr) || !CreateDirectoryW(link.c_str(), nullptr))
    return GetLastError();
  WriteAll(target + L"\\inside", "x");
  // A mount-point reparse buffer: substitute name "\\??\\<target>", empty print name.
  const std::wstring substitute = L"\\??\\" + target;
  // The lengths in a reparse buffer are in bytes, not characters, and leave out the terminating
  // null.
  const USHORT substituteBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
  // Lays out the header and the mount-point part as DeviceIoControl expects them. Zero
  // initialisation supplies the reserved field, the substitute name's offset of 0, the empty print
  // name's length and both terminating nulls.
  struct {
    DWORD tag;
    USHORT dataLength, reserved;
    USHORT substituteOffset, substituteLength, printOffset, printLength;
    wchar_t path[MAX_PATH * 2];
  } buffer{};
  buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
  buffer.substituteLength = substituteBytes;
  // The print name starts right after the substitute name and its null. For a substitute of 30
  // characters that is 60 + 2 = 62.
  buffer.printOffset = static_cast<USHORT>(substituteBytes + sizeof(wchar_t));
  substitute.copy(buffer.path, substitute.size());
  // Counts what follows the 8-byte header: four USHORT fields, the substitute name and two nulls.
  // With 30 characters this is 8 + 60 + 4 = 72, and the call below passes 80 bytes.
  buffer.dataLength = static_cast<USHORT>(4 * sizeof(USHORT) + substituteBytes + 2 * sizeof(wchar_t));

  // A folder can only be opened with backup semantics, and the reparse-point flag opens the link
  // itself instead of following it.
  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD returned = 0;
  const BOOL made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.dataLength,
                                    nullptr, 0, &returned, nullptr);
  // The error is taken before CloseHandle, which could overwrite the thread's last error.
  const DWORD error = made ? NO_ERROR : GetLastError();
  CloseHandle(handle);
  return error;
}

// Checks a folder holding "link" and "target" by both routes, GetAttributes and enumeration, since
// they have to agree. A failed ASSERT here ends only this helper, not the test that called it.
void ExpectLinkIsAFileAndTargetAFolder(const std::wstring& folder) {
  const std::wstring link = folder + L"\\link";
  const std::wstring target = folder + L"\\target";
  // Proves first that the link really is a reparse point; on an ordinary file the checks below
  // would pass without showing anything.
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  // Only the directory bit may be dropped; the remaining attributes, the reparse bit among them,
  // must match the system's answer.
  EXPECT_EQ(services.GetAttributes(U(link)), GetFileAttributesW(link.c_str()) & ~DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_NE(services.GetAttributes(U(target)) & kFileAttributeDirectory, 0u);
  std::map<std::u16string, uint32_t> kinds;
  FindData data;
  FindHandle search = services.FindFirst(U(folder + L"\\*.*"), &data);
  ASSERT_NE(search, nullptr);
  do kinds[data.name] = data.attributes & kFileAttributeDirectory;
  while (services.FindNext(search, &data));
  services.FindClose(search);
  // The count comes first because operator[] would insert a missing name with kind 0, which would
  // then pass as a file.
  ASSERT_EQ(kinds.count(u"link"), 1u);
  EXPECT_EQ(kinds[u"link"], 0u);
  EXPECT_EQ(kinds[u"target"], kFileAttributeDirectory);
}

// A link to a folder is reported as a file, so the scan never walks into it.
// Wine makes no junctions, but shows a Unix symbolic link as a reparse
// point: scripts/test-win.sh puts one in QELVO_WIN_LINK_FOLDER.
TEST_F(Win32Files, LinkToAFolderIsAFile) {
  // Three outcomes: a junction made here is checked and deleted; failing that, a prepared folder
  // named by the environment is only checked; with neither, the test is skipped and the error is
  // shown.
  const DWORD error = MakeJunction(root);
  if (error == NO_ERROR) {
    ExpectLinkIsAFileAndTargetAFolder(root);
    // Being reported as a file, the link must also go through the file delete, and that must not
    // reach the folder behind it.
    EXPECT_EQ(services.DeleteOneFile(U(At(L"link"))), 1);
    EXPECT_FALSE(Exists(At(L"link")));
    EXPECT_TRUE(Exists(At(L"target\\inside"))) << "only the link goes";
    return;
  }
  wchar_t given[MAX_PATH] = {};
  // The function returns 0 when the variable is not set, which leads to the skip.
  if (!GetEnvironmentVariableW(L"QELVO_WIN_LINK_FOLDER", given, MAX_PATH))
    GTEST_SKIP() << "no junction here (error " << error
                 << ") and no QELVO_WIN_LINK_FOLDER holding a link and its target";
  ExpectLinkIsAFileAndTargetAFolder(given);
}

TEST_F(Win32Files, ReadingSeekingAndExclusiveOpening) {
  std::string bytes(300, 'x');
  // Puts a marker 128 bytes before the end, at offset 172, so the seek from the end can be proven
  // by what is read there.
  bytes.replace(300 - 128, 3, "TAG");
  WriteAll(At(L"song.mp3"), bytes);
  WriteAll(At(L"short.mp3"), "ID3");

  FileHandle file = services.OpenRead(U(At(L"song.mp3")));
  ASSERT_NE(file, nullptr);
  // While the first handle is open a second open must fail; the file can be opened again only
  // after CloseFile.
  EXPECT_EQ(services.OpenRead(U(At(L"song.mp3"))), nullptr) << "opened without sharing";
  char buffer[8] = {};
  uint32_t got = 0;
  // The last argument chooses the origin: 1 counts from the end, 0 from the start. Here 300 - 128
  // = 172.
  ASSERT_EQ(services.SeekFile(file, -128, 1), 1);
  ASSERT_EQ(services.ReadFile(file, buffer, 3, &got), 1);
  EXPECT_EQ(std::string(buffer, got), "TAG");
  ASSERT_EQ(services.SeekFile(file, 0, 0), 1);
  ASSERT_EQ(services.ReadFile(file, buffer, 8, &got), 1);
  EXPECT_EQ(got, 8u);
  // Only 4 of the 300 bytes lie after offset 296. Asking for 8 still succeeds, so callers must go
  // by the returned count and not by the result alone.
  ASSERT_EQ(services.SeekFile(file, 296, 0), 1);
  ASSERT_EQ(services.ReadFile(file, buffer, 8, &got), 1);
  EXPECT_EQ(got, 4u) << "a read past the end returns what there is";
  services.CloseFile(file);

  file = services.OpenRead(U(At(L"short.mp3")));
  ASSERT_NE(file, nullptr);
  // The file has 3 bytes, so the position would be -125.
  EXPECT_EQ(services.SeekFile(file, -128, 1), 0) << "before the start of a short file";
  services.CloseFile(file);

  EXPECT_EQ(services.OpenRead(U(At(L"missing.mp3"))), nullptr);
  // got still holds 4 from the earlier read, so the 0 checked next shows that a failed read resets
  // the count.
  EXPECT_EQ(services.ReadFile(nullptr, buffer, 1, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(services.SeekFile(nullptr, 0, 0), 0);
}

TEST_F(Win32Files, FreeSpaceAndFlushing) {
  uint64_t available = 0;
  uint64_t total = 0;
  ASSERT_EQ(services.QueryFreeSpace(U(root), &available, &total), 1);
  EXPECT_GT(total, 0u);
  EXPECT_LE(available, total);

  // The tree has a subfolder with a file, a plain file and a read-only one, so flushing the root
  // has to succeed with a file present that can't be opened for writing.
  ASSERT_TRUE(CreateDirectoryW(At(L"sub").c_str(), nullptr));
  WriteAll(At(L"sub\\a"), "a");
  WriteAll(At(L"b"), "b");
  WriteAll(At(L"kept"), "c");
  ASSERT_TRUE(SetFileAttributesW(At(L"kept").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(services.FlushToDisk(U(root)), 1);
  EXPECT_EQ(services.FlushToDisk(U(At(L"b"))), 1);
  EXPECT_EQ(services.FlushToDisk(U(At(L"missing"))), 0);
  // The drive's folder changes, from anywhere on it; a drive that is not there fails.
  EXPECT_EQ(services.SettleEntries(U(root)), 1);
  EXPECT_EQ(services.SettleEntries(U(At(L"b"))), 1);
  EXPECT_EQ(services.SettleEntries(u"Q:\\nowhere"), 0);
}

TEST(Win32Paths, DriveQuestionsUseTheLetterForm) {
  EXPECT_EQ(services.Separator(), u'\\');
  struct Root {
    const char* path;
    int driveRoot, systemDrive;
  };
  // A drive root is exactly one letter and a colon, in either case. A trailing backslash, a longer
  // path, a missing colon or a second letter makes both answers 0, even for C:. The system drive
  // is expected to be C:.
  const Root roots[] = {
      {"E:", 1, 0},   {"e:", 1, 0},         {"C:", 1, 1}, {"c:", 1, 1}, {"E:\\", 0, 0},
      {"C:\\", 0, 0}, {"E:\\Music", 0, 0}, {"E", 0, 0},  {"", 0, 0},   {"CC:", 0, 0},
  };
  for (const Root& r : roots) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(services.IsDriveRoot(Widen(r.path).c_str()), r.driveRoot);
    EXPECT_EQ(services.IsSystemDrive(Widen(r.path).c_str()), r.systemDrive);
  }

  struct Pair {
    const char *a, *b;
    int same;
  };
  // Only the drive part counts, without regard to case, and here a trailing backslash does no
  // harm. "E" without its colon names no drive, so it matches nothing.
  const Pair pairs[] = {
      {"E:\\Music", "e:\\temp", 1}, {"E:", "E:\\", 1}, {"E:", "F:\\", 0},
      {"C:\\x", "D:\\x", 0},        {"E", "E:", 0},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " | " + p.b);
    EXPECT_EQ(services.SameDrive(Widen(p.a).c_str(), Widen(p.b).c_str()), p.same);
  }
}

// ----- failure reasons -----

FsFailure Last() { return LastFailureOf(services); }

// Comparing names instead of enum values makes a failed expectation readable.
std::string Name(FsError reason) { return ReasonName(reason); }

// The leading :: selects the shared helper in the global namespace instead of this wrapper of the
// same name.
void ExpectReasons(const std::vector<ReasonCase>& cases) { ::ExpectReasons(services, cases); }

TEST_F(Win32Files, FailuresLeaveTheirReason) {
  ASSERT_TRUE(CreateDirectoryW(At(L"full").c_str(), nullptr));
  WriteAll(At(L"full\\song"), "x");
  WriteAll(At(L"file"), "x");
  WriteAll(At(L"other"), "y");
  WriteAll(At(L"locked"), "z");
  ASSERT_TRUE(SetFileAttributesW(At(L"locked").c_str(), FILE_ATTRIBUTE_READONLY));
  // Adds 11 characters a round until the length reaches kMaxPath.
  std::wstring longPath = root;
  while (longPath.size() < kMaxPath) longPath += L"\\abcdefghij";  // past the back end's bound
  const auto W = [this](const wchar_t* name) { return At(name); };
  FindData data;

  // Each row holds a label, a call that must give 0, and the reason it must leave. Calls that
  // return a handle or attributes are turned into 0 or 1 by a comparison. Note that removing a
  // folder with content counts as Exists, the same reason as a name already taken.
  ExpectReasons({
      {"create over a folder", [&] { return services.CreateFolder(U(W(L"full"))); }, FsError::Exists},
      {"create over a file", [&] { return services.CreateFolder(U(W(L"file"))); }, FsError::Exists},
      {"move onto a file", [&] { return services.MoveOneFile(U(W(L"file")), U(W(L"other"))); }, FsError::Exists},
      {"copy onto a file", [&] { return services.CopyOneFile(U(W(L"file")), U(W(L"other"))); }, FsError::Exists},
      {"remove a folder that is not empty", [&] { return services.RemoveFolder(U(W(L"full"))); }, FsError::Exists},
      {"create in a missing folder", [&] { return services.CreateFolder(U(W(L"missing\\new"))); },
       FsError::NotFound},
      {"move a missing file", [&] { return services.MoveOneFile(U(W(L"missing")), U(W(L"new"))); },
       FsError::NotFound},
      {"remove a missing folder", [&] { return services.RemoveFolder(U(W(L"missing"))); }, FsError::NotFound},
      {"delete a missing file", [&] { return services.DeleteOneFile(U(W(L"missing"))); }, FsError::NotFound},
      {"attributes of nothing",
       [&] { return int(services.GetAttributes(U(W(L"missing"))) != kInvalidFileAttributes); }, FsError::NotFound},
      {"list a missing folder", [&] { return int(services.FindFirst(U(W(L"missing\\*.*")), &data) != nullptr); },
       FsError::NotFound},
      {"open a missing file", [&] { return int(services.OpenRead(U(W(L"missing"))) != nullptr); },
       FsError::NotFound},
      {"delete a read-only file", [&] { return services.DeleteOneFile(U(W(L"locked"))); }, FsError::ReadOnly},
      {"a path too long", [&] { return services.CreateFolder(U(longPath)); }, FsError::PathTooLong},
      {"copy to a path too long", [&] { return services.CopyOneFile(U(W(L"file")), U(longPath)); },
       FsError::PathTooLong},
      {"attributes of a path too long",
       [&] { return int(services.GetAttributes(U(longPath)) != kInvalidFileAttributes); }, FsError::PathTooLong},
      {"read without a file", [&] { return services.ReadFile(nullptr, nullptr, 0, nullptr); }, FsError::Other},
  });
  // The refused move and copy must not have touched their target, nor the refused delete the
  // read-only file.
  EXPECT_EQ(ReadAll(At(L"other")), "y");
  EXPECT_TRUE(Exists(At(L"locked")));
}

// Three folders of 80 characters: the paths below them pass MAX_PATH and go
// to the system in the long form; every call the core makes works there.
TEST_F(Win32Files, PathsPastMaxPathWorkThroughTheLongForm) {
  std::wstring deep = root;
  std::vector<std::wstring> made;  // removed here, deepest first: the fixture's cleanup stops at MAX_PATH
  // The destructor also runs when an ASSERT returns early, and before the fixture's TearDown. It
  // holds a reference, so paths added to the list later are covered too.
  struct Cleanup {
    std::vector<std::wstring>& made;
    ~Cleanup() {
      // Reverse order empties a folder before it is removed. DeleteOneFile refuses a folder, which
      // is how the two kinds are told apart; paths the test has already moved or removed fail both
      // calls without effect.
      for (auto each = made.rbegin(); each != made.rend(); ++each)
        if (!services.DeleteOneFile(U(*each))) services.RemoveFolder(U(*each));
    }
  } cleanup{made};
  for (wchar_t letter : {L'a', L'b', L'c'}) {
    // Each level adds 81 characters, 243 in all, so with the root's own length the deepest folder
    // passes MAX_PATH (260). The song inside adds another 45.
    deep += L"\\" + std::wstring(80, letter);
    ASSERT_EQ(services.CreateFolder(U(deep)), 1) << deep.size();
    // Recorded right after creation, parent before content, so that a later failed ASSERT still
    // leaves a list the cleanup can undo backwards.
    made.push_back(deep);
    const std::wstring song = deep + L"\\" + std::wstring(40, letter) + L".mp3";
    ASSERT_EQ(services.WriteNewFile(U(song), "ID3", 3), 1) << song.size();
    made.push_back(song);
  }
  // For the record: whether this system takes such a path without the long form.
  const std::wstring plain = deep + L"\\plain";
  // The outcome depends on the system and is only printed, never expected. The trial folder is
  // removed at once, or the scan below would count it.
  const bool plainTaken = CreateDirectoryW(plain.c_str(), nullptr) != 0;
  if (plainTaken) RemoveDirectoryW(plain.c_str());
  std::cout << "a plain path of " << plain.size() << " units is " << (plainTaken ? "taken" : "refused")
            << " without the long form\n";
  // Guards the premise: under a short temp path the rest would pass without using a long path at
  // all.
  ASSERT_GT(deep.size(), size_t{MAX_PATH});
  const std::wstring song = deep + L"\\" + std::wstring(40, L'c') + L".mp3";
  const std::wstring moved = deep + L"\\moved.mp3", copied = deep + L"\\copied.mp3";
  const std::wstring sub = deep + L"\\" + std::wstring(60, L'd');
  // The system itself sees them where they were made.
  EXPECT_NE(GetFileAttributesW((L"\\\\?\\" + song).c_str()), INVALID_FILE_ATTRIBUTES);
  // The load takes all of it: the root, three folders, three files.
  entryCount = 0;
  // The entry table is global and shared with the scan, so it is cleared before the load, and the
  // count is set back afterwards so these entries don't linger.
  ResetEntryStorage();
  ASSERT_EQ(ScanTarget(U(root), kNoProgress), 1);
  EXPECT_EQ(entryCount, 7);
  // A path that was too long for the scan could be skipped without failing it, so the list of
  // left-out entries must be empty as well.
  EXPECT_EQ(LastScanLeftOut().count, 0);
  entryCount = 0;

  EXPECT_EQ(services.GetAttributes(U(deep)) & kFileAttributeDirectory, kFileAttributeDirectory);
  FindData data;
  FindHandle search = services.FindFirst(U(deep + L"\\*.*"), &data);
  ASSERT_NE(search, nullptr);
  std::vector<std::u16string> names;
  do names.push_back(data.name);
  while (services.FindNext(search, &data));
  services.FindClose(search);
  EXPECT_NE(std::find(names.begin(), names.end(), Widen("cccccccccccccccccccccccccccccccccccccccc.mp3")), names.end());

  FileHandle file = services.OpenRead(U(song));
  ASSERT_NE(file, nullptr);
  char head[4] = {};
  uint32_t got = 0;
  EXPECT_EQ(services.ReadFile(file, head, 3, &got), 1);
  services.CloseFile(file);
  EXPECT_EQ(std::string(head, got), "ID3");

  EntryInfo info{};
  EXPECT_EQ(services.ReadEntryInfo(U(song), &info), 1);
  // Writes back just what was read; only the path handling is at stake here, the values are proven
  // in EntryInfoRoundTrips.
  EXPECT_EQ(services.ApplyEntryInfo(U(song), &info), 1);
  // The three calls form a chain: song becomes moved, moved is copied to copied, and copied then
  // replaces moved. Only moved is left, which is why both names can be checked as gone at the end.
  EXPECT_EQ(services.MoveOneFile(U(song), U(moved)), 1);
  EXPECT_EQ(services.CopyOneFile(U(moved), U(copied)), 1);
  EXPECT_EQ(services.MoveFileReplace(U(copied), U(moved)), 1);
  EXPECT_EQ(services.CreateFolder(U(sub)), 1);
  made.push_back(sub);
  EXPECT_EQ(services.FlushToDisk(U(deep)), 1);
  uint64_t available = 0, total = 0;
  EXPECT_EQ(services.QueryFreeSpace(U(deep), &available, &total), 1);
  EXPECT_GT(total, 0u);
  // The answer depends on the file system under the temp folder, so any value that is not negative
  // is accepted.
  EXPECT_EQ(services.KeepsWriteOrder(U(deep)) >= 0, true);
  uint32_t cluster = 0;
  EXPECT_EQ(services.ClusterSize(U(deep), &cluster), 1);
  EXPECT_EQ(services.RemoveFolder(U(sub)), 1);
  made.push_back(moved);
  EXPECT_EQ(services.DeleteOneFile(U(moved)), 1);
  EXPECT_EQ(services.GetAttributes(U(moved)), kInvalidFileAttributes);
  EXPECT_EQ(services.GetAttributes(U(copied)), kInvalidFileAttributes);
}

TEST_F(Win32Files, SuccessClearsTheReasonAndTheEndOfAListingIsNoFailure) {
  // Leaves a failure behind on purpose, so that the None after the next call shows the success
  // cleared it.
  EXPECT_EQ(services.DeleteOneFile(U(At(L"missing"))), 0);
  EXPECT_EQ(Name(Last().reason), "NotFound");
  EXPECT_EQ(services.CreateFolder(U(At(L"folder"))), 1);
  FsFailure failure = Last();
  EXPECT_EQ(Name(failure.reason), "None");
  EXPECT_EQ(failure.systemText[0], 0);

  FindData data;
  FindHandle search = services.FindFirst(U(At(L"folder\\*.*")), &data);
  ASSERT_NE(search, nullptr);
  // Plants a failure in the middle of the listing. The last FindNext returns 0 as a failure would,
  // so only the reason None tells a finished listing from a broken one.
  EXPECT_EQ(services.DeleteOneFile(U(At(L"missing"))), 0);
  while (services.FindNext(search, &data)) {
  }
  EXPECT_EQ(Name(Last().reason), "None");
  services.FindClose(search);

  EXPECT_EQ(services.RemoveFolder(U(At(L"missing"))), 0);
  FsError other = FsError::None;
  // The reason is kept per thread. The new thread must see its own Exists while this one still has
  // NotFound; join makes sure other is written before it is read.
  std::thread([&] {
    services.CreateFolder(U(At(L"folder")));
    FsFailure there;
    services.LastFailure(&there);
    other = there.reason;
  }).join();
  EXPECT_EQ(Name(other), "Exists");
  EXPECT_EQ(Name(Last().reason), "NotFound") << "another thread's failure is its own";
}

// ----- entry information -----

constexpr int64_t kSecond = 1000000000;

TEST_F(Win32Files, EntryInfoRoundTrips) {
  WriteAll(At(L"file"), "x");
  ASSERT_TRUE(CreateDirectoryW(At(L"folder").c_str(), nullptr));
  struct Case {
    const wchar_t* name;
    int64_t time;  // in 100 ns steps, the unit of FILETIME
    uint32_t attributes;
  };
  // Wine derives the archive bit, whatever was set: every file has it, no
  // folder has it. So the files keep it here and the folders go without.
  constexpr uint32_t kArchive = kAttributeArchive;
  // The rows build on each other: each starts from the state the one before left on the same
  // entry. The fourth therefore sets the time of a file that is already read-only, and the fifth
  // has to clear that attribute again.
  const Case cases[] = {
      {L"file", 1500000000 * kSecond + 123456700, kArchive},
      {L"file", 1000000000 * kSecond, kArchive | kAttributeHidden | kAttributeSystem},
      {L"file", 1234567890 * kSecond, kArchive | kAttributeReadOnly},  // read-only: the time goes first
      {L"file", 1300000000 * kSecond, kArchive | kAttributeReadOnly},  // the time of a read-only file
      {L"file", -(15 * kSecond) - 250000000, kArchive},               // before 1970
      {L"folder", 1000000000 * kSecond, kAttributeHidden | kAttributeSystem},
      {L"folder", 1400000000 * kSecond + 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.time));
    const std::wstring path = At(c.name);
    // The size of 99 must have no effect: the file is expected to read back with its single byte.
    const EntryInfo wanted{c.time, c.attributes, 1, 99};
    ASSERT_EQ(services.ApplyEntryInfo(U(path), &wanted), 1);
    EXPECT_EQ(Name(Last().reason), "None");
    // Starts with values that are wrong in every field, so one that ReadEntryInfo failed to fill
    // would be noticed.
    EntryInfo read{-1, 0xFFFF, 0, 12345};
    ASSERT_EQ(services.ReadEntryInfo(U(path), &read), 1);
    EXPECT_EQ(read.modified, c.time);
    EXPECT_EQ(read.size, std::wstring(c.name) == L"folder" ? 0u : 1u) << "the file's one byte; none for a folder";
    EXPECT_EQ(read.attributes, c.attributes);
    EXPECT_EQ(read.hasAttributes, 1);
    const DWORD system = GetFileAttributesW(path.c_str());
    // The system is asked as well, so a matching mistake in ApplyEntryInfo and ReadEntryInfo can't
    // cancel out.
    EXPECT_EQ(system & kEntryAttributes, c.attributes);
    EXPECT_EQ((system & FILE_ATTRIBUTE_DIRECTORY) != 0, std::wstring(c.name) == L"folder") << "kept";
  }

  // Without attributes only the time changes.
  const DWORD set = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
  ASSERT_TRUE(SetFileAttributesW(At(L"file").c_str(), set));
  // With hasAttributes at 0 the attribute value of 0 must be ignored and not clear the bits. The
  // file is read-only, so the time has to be set in spite of that.
  const EntryInfo timeOnly{1600000000 * kSecond, 0, 0, 0};
  ASSERT_EQ(services.ApplyEntryInfo(U(At(L"file")), &timeOnly), 1);
  EntryInfo read{};
  ASSERT_EQ(services.ReadEntryInfo(U(At(L"file")), &read), 1);
  EXPECT_EQ(read.modified, timeOnly.modified);
  EXPECT_EQ(read.attributes, set);

  EXPECT_EQ(services.ReadEntryInfo(U(At(L"missing")), &read), 0);
  EXPECT_EQ(Name(Last().reason), "NotFound");
  EXPECT_EQ(services.ApplyEntryInfo(U(At(L"missing")), &timeOnly), 0);
  EXPECT_EQ(Name(Last().reason), "NotFound");
}

// ----- the drive questions -----

TEST(Win32Drive, FileSystemNamesThatKeepTheWriteOrder) {
  struct Case {
    const char* name;
    int keeps;
  };
  // The match ignores case but needs the whole name: "fat32" counts, "FAT64" doesn't, although it
  // begins with FAT. An empty or null name answers 0.
  const Case cases[] = {
      {"FAT", 1},  {"FAT12", 1}, {"FAT16", 1}, {"FAT32", 1}, {"exFAT", 1}, {"fat32", 1},
      {"NTFS", 0}, {"ReFS", 0},  {"CDFS", 0},  {"UDF", 0},   {"", 0},      {"FAT64", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeepsWriteOrderByName(Widen(c.name).c_str()), c.keeps) << c.name;
  EXPECT_EQ(KeepsWriteOrderByName(nullptr), 0);
}

// Wine names every drive NTFS (it knows FAT only on the kernel's own FAT
// mounts), so here the system drive answers 0 and only the calls are proven.
TEST(Win32Drive, TheSystemDriveAndItsClusters) {
  // A bare drive, its root and a folder on it must give the same answers, so callers may pass any
  // path on the drive.
  for (const char16_t* path : {u"C:", u"C:\\", u"C:\\windows"}) {
    SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
    // 0 can mean "no" or "could not ask", and only the reason tells them apart: None here,
    // something else for the absent drive below.
    EXPECT_EQ(services.KeepsWriteOrder(path), 0);
    EXPECT_EQ(Name(Last().reason), "None");
    EXPECT_EQ(services.ListsWriteOrder(path), 0);
    EXPECT_EQ(Name(Last().reason), "None");
    uint32_t bytes = 0;
    ASSERT_EQ(services.ClusterSize(path, &bytes), 1);
    EXPECT_GE(bytes, 512u);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1536 & 1535
    // is 1024.
    EXPECT_EQ(bytes & (bytes - 1), 0u) << "a power of two";
  }
  uint32_t bytes = 0;
  EXPECT_EQ(services.KeepsWriteOrder(u"Q:\\"), 0);
  EXPECT_NE(Name(Last().reason), "None") << "no drive Q: to ask";
  EXPECT_EQ(services.ClusterSize(u"Q:\\", &bytes), 0);
  EXPECT_NE(Name(Last().reason), "None");
}

}  // namespace
