// The Win32 file back end against the system itself (under Wine on Linux):
// each call keeps the effect and the failure the core relies on. Wine sorts
// enumerations, so the order of entries is proven on Linux, not here.
#include <windows.h>
#include <winioctl.h>

#include "platform/fs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <cstring>
#include <string>

namespace {

namespace fs = std::filesystem;
const FileServices& services = platformFileServices;

const char16_t* U(const std::wstring& text) { return reinterpret_cast<const char16_t*>(text.c_str()); }

std::u16string Widen(const char* ascii) { return std::u16string(ascii, ascii + strlen(ascii)); }

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(fs::path(path), std::ios::binary);
  out << bytes;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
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
    EXPECT_EQ((services.*c.operation)(U(source), U(target)), 0) << "the target exists";
    EXPECT_EQ(ReadAll(target), "target bytes");
    EXPECT_EQ(ReadAll(source), "source bytes");

    ASSERT_TRUE(DeleteFileW(target.c_str()));
    EXPECT_EQ((services.*c.operation)(U(source), U(target)), 1);
    EXPECT_EQ(ReadAll(target), "source bytes");
    EXPECT_EQ(Exists(source), c.sourceStays);
    DeleteFileW(source.c_str());
    DeleteFileW(target.c_str());
  }

  const std::wstring source = At(L"new");
  const std::wstring target = At(L"old");
  WriteAll(source, "new bytes");
  WriteAll(target, "old bytes, longer than the new ones");
  EXPECT_EQ(services.MoveFileReplace(U(source), U(target)), 1);
  EXPECT_EQ(ReadAll(target), "new bytes");
  EXPECT_FALSE(Exists(source));
  EXPECT_EQ(services.MoveFileReplace(U(source), U(target)), 0) << "no source";
}

TEST_F(Win32Files, DeleteRemovesOneFileAndFailsWhereTheSystemRefuses) {
  WriteAll(At(L"plain"), "a");
  WriteAll(At(L"read-only"), "b");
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

  std::map<std::u16string, bool> found;  // name -> is a folder
  FindData data;
  const std::wstring pattern = root + L"\\*.*";
  FindHandle search = services.FindFirst(U(pattern), &data);
  ASSERT_NE(search, nullptr);
  do {
    EXPECT_TRUE(found.emplace(data.name, (data.attributes & kFileAttributeDirectory) != 0).second)
        << "listed twice";
  } while (services.FindNext(search, &data));
  services.FindClose(search);

  const std::map<std::u16string, bool> expected = {
      {u".", true}, {u"..", true}, {u"Album", true}, {u"01 トラック.mp3", false}, {u"b", false},
      {u".hidden", false}};
  EXPECT_EQ(found, expected);

  EXPECT_EQ(services.FindFirst(U(At(L"missing\\*.*")), &data), nullptr);
}

// Makes folder\\link a junction to folder\\target (which holds a file).
// Returns the system's error when it makes no junction.
DWORD MakeJunction(const std::wstring& folder) {
  const std::wstring target = folder + L"\\target";
  const std::wstring link = folder + L"\\link";
  if (!CreateDirectoryW(target.c_str(), nullptr) || !CreateDirectoryW(link.c_str(), nullptr))
    return GetLastError();
  WriteAll(target + L"\\inside", "x");
  // A mount-point reparse buffer: substitute name "\\??\\<target>", empty print name.
  const std::wstring substitute = L"\\??\\" + target;
  const USHORT substituteBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
  struct {
    DWORD tag;
    USHORT dataLength, reserved;
    USHORT substituteOffset, substituteLength, printOffset, printLength;
    wchar_t path[MAX_PATH * 2];
  } buffer{};
  buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
  buffer.substituteLength = substituteBytes;
  buffer.printOffset = static_cast<USHORT>(substituteBytes + sizeof(wchar_t));
  substitute.copy(buffer.path, substitute.size());
  buffer.dataLength = static_cast<USHORT>(4 * sizeof(USHORT) + substituteBytes + 2 * sizeof(wchar_t));

  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD returned = 0;
  const BOOL made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.dataLength,
                                    nullptr, 0, &returned, nullptr);
  const DWORD error = made ? NO_ERROR : GetLastError();
  CloseHandle(handle);
  return error;
}

void ExpectLinkIsAFileAndTargetAFolder(const std::wstring& folder) {
  const std::wstring link = folder + L"\\link";
  const std::wstring target = folder + L"\\target";
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(services.GetAttributes(U(link)), GetFileAttributesW(link.c_str()) & ~DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_NE(services.GetAttributes(U(target)) & kFileAttributeDirectory, 0u);
  std::map<std::u16string, uint32_t> kinds;
  FindData data;
  FindHandle search = services.FindFirst(U(folder + L"\\*.*"), &data);
  ASSERT_NE(search, nullptr);
  do kinds[data.name] = data.attributes & kFileAttributeDirectory;
  while (services.FindNext(search, &data));
  services.FindClose(search);
  ASSERT_EQ(kinds.count(u"link"), 1u);
  EXPECT_EQ(kinds[u"link"], 0u);
  EXPECT_EQ(kinds[u"target"], kFileAttributeDirectory);
}

// A link to a folder is reported as a file, so the scan never walks into it.
// Wine makes no junctions, but shows a Unix symbolic link as a reparse
// point: scripts/test-win.sh puts one in QELVO_WIN_LINK_FOLDER.
TEST_F(Win32Files, LinkToAFolderIsAFile) {
  const DWORD error = MakeJunction(root);
  if (error == NO_ERROR) {
    ExpectLinkIsAFileAndTargetAFolder(root);
    EXPECT_EQ(services.DeleteOneFile(U(At(L"link"))), 1);
    EXPECT_FALSE(Exists(At(L"link")));
    EXPECT_TRUE(Exists(At(L"target\\inside"))) << "only the link goes";
    return;
  }
  wchar_t given[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"QELVO_WIN_LINK_FOLDER", given, MAX_PATH))
    GTEST_SKIP() << "no junction here (error " << error
                 << ") and no QELVO_WIN_LINK_FOLDER holding a link and its target";
  ExpectLinkIsAFileAndTargetAFolder(given);
}

TEST_F(Win32Files, ReadingSeekingAndExclusiveOpening) {
  std::string bytes(300, 'x');
  bytes.replace(300 - 128, 3, "TAG");
  WriteAll(At(L"song.mp3"), bytes);
  WriteAll(At(L"short.mp3"), "ID3");

  FileHandle file = services.OpenRead(U(At(L"song.mp3")));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(services.OpenRead(U(At(L"song.mp3"))), nullptr) << "opened without sharing";
  char buffer[8] = {};
  uint32_t got = 0;
  ASSERT_EQ(services.SeekFile(file, -128, 1), 1);
  ASSERT_EQ(services.ReadFile(file, buffer, 3, &got), 1);
  EXPECT_EQ(std::string(buffer, got), "TAG");
  ASSERT_EQ(services.SeekFile(file, 0, 0), 1);
  ASSERT_EQ(services.ReadFile(file, buffer, 8, &got), 1);
  EXPECT_EQ(got, 8u);
  ASSERT_EQ(services.SeekFile(file, 296, 0), 1);
  ASSERT_EQ(services.ReadFile(file, buffer, 8, &got), 1);
  EXPECT_EQ(got, 4u) << "a read past the end returns what there is";
  services.CloseFile(file);

  file = services.OpenRead(U(At(L"short.mp3")));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(services.SeekFile(file, -128, 1), 0) << "before the start of a short file";
  services.CloseFile(file);

  EXPECT_EQ(services.OpenRead(U(At(L"missing.mp3"))), nullptr);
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

  ASSERT_TRUE(CreateDirectoryW(At(L"sub").c_str(), nullptr));
  WriteAll(At(L"sub\\a"), "a");
  WriteAll(At(L"b"), "b");
  WriteAll(At(L"kept"), "c");
  ASSERT_TRUE(SetFileAttributesW(At(L"kept").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(services.FlushToDisk(U(root)), 1);
  EXPECT_EQ(services.FlushToDisk(U(At(L"b"))), 1);
  EXPECT_EQ(services.FlushToDisk(U(At(L"missing"))), 0);
}

TEST(Win32Paths, DriveQuestionsUseTheLetterForm) {
  EXPECT_EQ(services.Separator(), u'\\');
  struct Root {
    const char* path;
    int driveRoot, systemDrive;
  };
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
  const Pair pairs[] = {
      {"E:\\Music", "e:\\temp", 1}, {"E:", "E:\\", 1}, {"E:", "F:\\", 0},
      {"C:\\x", "D:\\x", 0},        {"E", "E:", 0},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " | " + p.b);
    EXPECT_EQ(services.SameDrive(Widen(p.a).c_str(), Widen(p.b).c_str()), p.same);
  }
}

}  // namespace
