// What qelvo.exe tells about itself: its version resource, read back by the
// system's own functions, and the environment its usage text names.
#include <windows.h>

#include "app/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The built program's path as Wine sees it: the host's / is drive Z:.
std::wstring ProgramPath() {
  std::wstring path = L"Z:";
  // Each char is widened on its own, so the path must be plain ASCII. For example /out/qelvo.exe
  // becomes Z:\out\qelvo.exe.
  for (const char* c = QELVO_WIN32_PROGRAM; *c != 0; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return path;
}

// An empty vector stands for failure of either call, so a caller has one thing to check before it
// queries the block.
std::vector<char> VersionResource() {
  const std::wstring path = ProgramPath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<char> data(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data())) data.clear();
  return data;
}

// VerQueryValueW hands back a pointer into data, not a copy; returning a wstring copies the text
// out. A missing string and an empty one both come back as L"".
std::wstring StringValue(std::vector<char>& data, const wchar_t* block, const wchar_t* name) {
  const std::wstring key = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
  wchar_t* value = nullptr;
  UINT units = 0;
  if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &units) || value == nullptr) return L"";
  return value;
}

std::wstring Wide(const char* text) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  // The length -1 makes the count include the terminator: "1.2" gives 4 units and a string of 3.
  // The second call then writes its zero onto the string's own terminator.
  std::wstring wide(units > 0 ? units - 1 : 0, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), units);
  return wide;
}

TEST(Win32ProgramInfo, VersionResourceHoldsTheProjectVersionInEnglishAndJapanese) {
  std::vector<char> data = VersionResource();
  ASSERT_FALSE(data.empty()) << "no version resource in " << QELVO_WIN32_PROGRAM;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &bytes));
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The high word holds the major number and the low word the minor, so 1.2 would be 0x00010002.
  EXPECT_EQ(fixed->dwFileVersionMS, (QELVO_VERSION_MAJOR << 16u) | QELVO_VERSION_MINOR);
  // The whole value is compared, so the low word, the fourth number of the file version, must be
  // 0.
  EXPECT_EQ(fixed->dwFileVersionLS, QELVO_VERSION_PATCH << 16u);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);

  struct Translation {
    WORD language;
    WORD codePage;
  }* translations = nullptr;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &bytes));
  // Two entries of 4 bytes each; asserted because translations[1] is read below.
  ASSERT_EQ(bytes, 2 * sizeof(Translation));
  EXPECT_EQ(translations[0].language, 0x409);
  EXPECT_EQ(translations[1].language, 0x411);

  struct Case {
    const wchar_t* block;
    const char* description;  // a piece of the FileDescription
  };
  // A block's name is its language and code page in hex: 0409 or 0411 from the table above, then
  // 04B0, which is 1200, Unicode.
  const Case cases[] = {{L"040904B0", "rewrites the order of files and folders"}, {L"041104B0", "ファイルとフォルダの並び順"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block " << std::string(c.block, c.block + 8));
    EXPECT_EQ(StringValue(data, c.block, L"ProductName"), L"Qelvo");
    EXPECT_EQ(StringValue(data, c.block, L"ProductVersion"), Wide(QELVO_VERSION));
    EXPECT_EQ(StringValue(data, c.block, L"FileVersion"), Wide(QELVO_VERSION));
    EXPECT_EQ(StringValue(data, c.block, L"CompanyName"), L"the Qelvo authors");
    EXPECT_EQ(StringValue(data, c.block, L"OriginalFilename"), L"qelvo.exe");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the text free.
    EXPECT_EQ(StringValue(data, c.block, L"LegalCopyright").rfind(L"Copyright (c) 2025-2027 the Qelvo authors", 0), 0u);
    EXPECT_NE(StringValue(data, c.block, L"FileDescription").find(Wide(c.description)), std::wstring::npos);
  }
}

TEST(Win32ProgramInfo, UsageNamesTheEnvironmentWindowsReads) {
  const char* argv[] = {"qelvo", "--help"};
  int first = 0;
  std::string text;
  ASSERT_EQ(TakeCommandOptions(kProgramDesktop, 2, argv, &first, &text), 0);
  // The blanks on both sides match the name set apart in a column, not a mention inside a
  // sentence.
  EXPECT_NE(text.find("  QELVO_LANG  "), std::string::npos) << text;
  EXPECT_EQ(text.find("XDG_"), std::string::npos) << "no Linux folder on Windows: " << text;
}

}  // namespace
