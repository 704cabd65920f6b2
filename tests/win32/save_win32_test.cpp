// Saves through the Win32 back end, on two drives that scripts/test-win.sh
// maps into Wine (QELVO_WIN_TARGET_DRIVE, QELVO_WIN_OTHER_DRIVE). Wine sorts
// enumerations, so what is proven here is what the system lets the save do
// with the files; their order on disk is proven on Linux.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/in_process.h"

namespace {

namespace fs = std::filesystem;

std::wstring DriveFromEnvironment(const wchar_t* variable) {
  wchar_t given[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(variable, given, MAX_PATH)) return {};
  return given;
}

std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Empty(const fs::path& drive) {
  std::error_code ignored;
  for (const auto& each : fs::recursive_directory_iterator(drive, ignored))
    SetFileAttributesW(each.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  for (const auto& each : fs::directory_iterator(drive, ignored)) fs::remove_all(each.path(), ignored);
}

struct FileCase {
  const wchar_t* path;
  const char* bytes;
  bool readOnly;
};

class Win32Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    target = DriveFromEnvironment(L"QELVO_WIN_TARGET_DRIVE");
    other = DriveFromEnvironment(L"QELVO_WIN_OTHER_DRIVE");
    if (target.empty() || other.empty())
      GTEST_SKIP() << "QELVO_WIN_TARGET_DRIVE and QELVO_WIN_OTHER_DRIVE name no two drives";
    Empty(target);
    Empty(other);
  }
  void TearDown() override {
    if (target.empty() || other.empty()) return;
    Empty(target);
    Empty(other);
  }

  void Build(const std::vector<FileCase>& files) {
    for (const FileCase& file : files) {
      const fs::path path = target / file.path;
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << file.bytes;
      if (file.readOnly) ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    }
  }

  fs::path target;
  fs::path other;
};

// The messages shown, questions left out (the script queues their answers).
std::vector<std::string> Messages(const InProcessRun& run) {
  std::vector<std::string> shown;
  for (const auto& record : run.Records("message"))
    if (record[1] != "question") shown.push_back(record[1] + ": " + (record.size() > 2 ? record[2] : ""));
  return shown;
}

// Files copied from a CD are read-only. A complete save deletes each
// original once its copy is whole and writes the copy back, so the bit must
// not stop it; the bit is on every file again afterwards.
TEST_F(Win32Saves, CompleteSaveRewritesReadOnlyFilesAndKeepsTheirBit) {
  const std::vector<FileCase> files = {
      {L"Album\\01 Song.mp3", "first", true},
      {L"Album\\02 Song.mp3", "second", true},
      {L"Album\\cover.jpg", "picture", false},
      {L"notes.txt", "notes", true},
  };
  Build(files);
  const InProcessRun run = RunScriptInProcess("launch " + Narrow(target.wstring()) +
                                              "\nwait\nanswer yes\nchoose " +
                                              Narrow(other.wstring()) + "\ncommand 103\nwait\n");
  EXPECT_EQ(run.status, 0) << run.Text();
  EXPECT_EQ(Messages(run), std::vector<std::string>{}) << run.Text();
  for (const FileCase& file : files) {
    const fs::path path = target / file.path;
    EXPECT_EQ(ReadAll(path), file.bytes) << path;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, file.readOnly) << path;
  }
  EXPECT_FALSE(fs::exists(other / L"Qelvo_tmp")) << "the temporary folder is left";
  EXPECT_FALSE(fs::exists(target / L"Qelvo_tmp")) << "the journal's folder is left";
}

}  // namespace
