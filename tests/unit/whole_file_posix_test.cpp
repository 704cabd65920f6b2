// Writing a whole file (playlists, order files) on the POSIX back end, with
// the k-th changing call failed for every k: an existing file is either the
// old one or the new one, byte for byte, and nothing is left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ops/whole_file.h"
#include "platform/name_codec.h"
#include "tests/support/fault_fs.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("whole_file_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    path_ = folder_ / "playlist.m3u8";
  }
  void TearDown() override {
    RemoveFaultInjector();
    fs::remove_all(folder_);
  }
  int32_t Write(const std::string& bytes, FsFailure* failure) {
    return WriteWholeFile(DecodeName(path_.string()).c_str(), bytes, failure);
  }
  size_t EntriesInFolder() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++count;
    return count;
  }
  fs::path folder_, path_;
};

TEST_F(WholeFileTest, NewAndReplacedFilesHoldExactlyTheBytes) {
  FsFailure failure{};
  ASSERT_EQ(Write("first\r\n", &failure), 1);
  EXPECT_EQ(Read(path_), "first\r\n");
  ASSERT_EQ(Write("second, longer\r\n", &failure), 1);
  EXPECT_EQ(Read(path_), "second, longer\r\n");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(WholeFileTest, EveryFailedStepLeavesTheOldFileOrTheNewOne) {
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    {
      std::ofstream old(path_, std::ios::binary);
      old << "old list\r\n";
    }
    InstallFaultInjector();
    ResetCallCounts();
    FailChangingCall(k);
    FsFailure failure{};
    const int32_t written = Write("new list\r\n", &failure);
    const int calls = ChangingCallCount();
    RemoveFaultInjector();
    if (written) {
      EXPECT_EQ(Read(path_), "new list\r\n");
    } else {
      EXPECT_EQ(failure.reason, FsError::NoSpace);
      EXPECT_EQ(Read(path_), "old list\r\n") << "a failure keeps the old file whole";
    }
    EXPECT_EQ(EntriesInFolder(), 1u) << "nothing left beside it";
    if (k > calls) break;  // the fault came after the last changing call: the sweep is done
  }
}

// A file that appears in the moment between the look and the write is not deleted.
TEST_F(WholeFileTest, AFileMadeMeanwhileIsNotTaken) {
  {
    std::ofstream theirs(path_, std::ios::binary);
    theirs << "theirs";
  }
  InstallFaultInjector();
  ResetCallCounts();
  FailCallWith(FsOperation::GetAttributes, 1, FsError::NotFound);
  FsFailure failure{};
  EXPECT_EQ(Write("mine", &failure), 0);
  RemoveFaultInjector();
  EXPECT_EQ(failure.reason, FsError::Exists);
  EXPECT_EQ(Read(path_), "theirs");
}

}  // namespace
