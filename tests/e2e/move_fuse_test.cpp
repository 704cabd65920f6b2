// Moves that never replace, through the FUSE drivers, which refuse the
// kernel's no-replace flag: the back end learns that once a drive and goes
// on checking before each rename, so a move onto an existing name is still
// refused and loses nothing, on the first move of a drive and on every later one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/fs.h"
#include "platform/name_codec.h"
#include "tests/support/fat_image.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::u16string U(const fs::path& path) { return DecodeName(path.string()); }

class MoveOnFuse : public ::testing::TestWithParam<FsKind> {};

TEST_P(MoveOnFuse, NeverReplacesBeforeOrAfterTheDriverRefusedTheFlag) {
  std::string why;
  if (!canMountImages(&why)) GTEST_SKIP() << why;
  FatImage image = FatImage::make(GetParam());
  image.mount();
  image.fill({{"a.mp3", "first"}, {"b.mp3", "second"}, {"c.mp3", "third"}, {"D/"}, {"D/e.mp3", "fifth"}});
  const fs::path root = image.mountPoint();
  const struct Step {
    const char* from;
    const char* to;
    bool moved;
  } steps[] = {
      {"b.mp3", "a.mp3", false},    // the first move of the drive, onto a name that is there
      {"a.mp3", "moved.mp3", true},  // a free name
      {"c.mp3", "moved.mp3", false},
      {"c.mp3", "D/e.mp3", false},  // into a folder, onto a name there
      {"c.mp3", "D/c.mp3", true},
      {"D/e.mp3", "b.mp3", false},
      {"D/e.mp3", "e.mp3", true},  // out of a folder
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.from) + " -> " + step.to);
    const std::string before = Contents(root / step.to);
    const std::string moving = fs::is_regular_file(root / step.from) ? Contents(root / step.from) : "";
    const int32_t moved = fileServices->MoveOneFile(U(root / step.from).c_str(), U(root / step.to).c_str());
    EXPECT_EQ(moved != 0, step.moved);
    if (step.moved) {
      EXPECT_FALSE(fs::exists(root / step.from));
      if (!moving.empty()) {
        EXPECT_EQ(Contents(root / step.to), moving);
      }
    } else {
      FsFailure failure;
      fileServices->LastFailure(&failure);
      EXPECT_EQ(failure.reason, FsError::Exists);
      EXPECT_EQ(Contents(root / step.to), before);
      EXPECT_TRUE(fs::exists(root / step.from));
    }
  }
  EXPECT_EQ(Contents(root / "moved.mp3"), "first");
  EXPECT_EQ(Contents(root / "b.mp3"), "second");
  EXPECT_EQ(Contents(root / "D/c.mp3"), "third");
  EXPECT_EQ(Contents(root / "e.mp3"), "fifth");
  image.unmount();
  const CheckResult checked = image.check();
  EXPECT_TRUE(checked.clean) << checked.output;
}

INSTANTIATE_TEST_SUITE_P(Drives, MoveOnFuse, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const ::testing::TestParamInfo<FsKind>& info) { return std::string(fsName(info.param)); });

}  // namespace
}  // namespace qelvo::test
