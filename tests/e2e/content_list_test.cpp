// The content list on a real exFAT drive, whose folders hold their files in
// a known order: the year column, the once-per-load look-up, keys and clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/id3_bytes.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

using id3::Mp3WithYear;
using id3::operator+;

class ContentListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_IMAGES();
  }
};

std::vector<std::string> Column(const std::vector<ListRow>& rows, int column) {
  std::vector<std::string> texts;
  for (const ListRow& row : rows) texts.push_back(column == 0 ? row.col0 : row.col1);
  return texts;
}

TEST_F(ContentListTest, FolderYearsComeFromTheFirstMp3File) {
  const id3::Bytes v24 = id3::Tag(4, 0, id3::FrameV24("TDRC", id3::Ansi("2020-04-01"))) + id3::Fill(300, 0x55);
  FatImage image = FatImage::makeExfat(16);
  image.mount();
  image.fill({{"Albums/"},
              {"Albums/Live/"},
              {"Albums/Live/01 intro.mp3", Mp3WithYear("1999")},
              {"Albums/Live/02 song.mp3", Mp3WithYear("2001")},
              {"Albums/01.mp3", Mp3WithYear("1980")},
              {"Albums/Demo/"},
              {"Albums/Demo/Takes/"},
              {"Albums/Demo/Takes/t.mp3", Mp3WithYear("1970")},
              {"Albums/Pictured/"},
              {"Albums/Pictured/cover.jpg", "\xff\xd8 not a tag"},
              {"Albums/Pictured/01.mp3", Mp3WithYear("2010")},
              {"Albums/Lower/"},
              {"Albums/Lower/A.MP3", Mp3WithYear("1975")},
              {"Albums/New/"},
              {"Albums/New/AlbumArt.jpg", "\xff\xd8 not a tag"},
              {"Albums/New/list.m3u", "01.mp3\n"},
              {"Albums/New/01.mp3", std::string(v24.begin(), v24.end())},
              {"Albums/NoMusic/"},
              {"Albums/NoMusic/folder.jpg", "\xff\xd8 not a tag"}});
  image.unmount();
  image.mount();  // a fresh mount lists the disk's order
  const std::string root = image.mountPoint().string();
  ScriptResult result = runScript("launch " + root + "\nwait\nselect Albums\nrows\nstatus\n");
  ASSERT_EQ(result.exitCode(), 0) << result.describe();
  const std::vector<ListRow> rows = listRows(result);
  EXPECT_EQ(Column(rows, 0), (std::vector<std::string>{"< Live >", "01.mp3", "< Demo >", "< Pictured >",
                                                       "< Lower >", "< New >", "< NoMusic >"}))
      << result.describe();
  // A file's own row shows no year; Demo holds only a subfolder; Pictured and
  // New begin with a picture (and a playlist) before their first MP3, New's in
  // ID3v2.4; NoMusic holds a picture only.
  EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{"1999", "", "", "2010", "1975", "2020", ""}));
  EXPECT_EQ(statusText(result, 1), " アイテム数 : 7   選択アイテム数 : 0");
  image.unmount();
}

TEST_F(ContentListTest, KeysAndDoubleClickMoveThroughTheTree) {
  FatImage image = FatImage::makeExfat(16);
  image.mount();
  image.fill({{"Top/"}, {"Top/Inner/"}, {"Top/Inner/song.mp3"}, {"Top/file.txt"}, {"other.txt"}});
  image.unmount();
  image.mount();
  const std::string root = image.mountPoint().string();
  ScriptResult result = runScript("launch " + root +
                                  "\nwait\n"
                                  "double-click 1\nrows\n"   // a file: nothing
                                  "double-click -1\nrows\n"  // below the rows: nothing
                                  "double-click 0\nrows\n"   // into Top
                                  "pick 0\nkey return\nrows\n"  // into Inner
                                  "key back\nrows\n"            // back to Top, Inner's row marked
                                  "pick 0 1\nkey return\nrows\n"  // two rows: nothing
                                  "key back\nkey back\nrows\ntree\n");
  ASSERT_EQ(result.exitCode(), 0) << result.describe();
  std::vector<std::vector<std::string>> shown;
  std::vector<ListRow> all = listRows(result);
  // Split the printed lists at each "rows" command: row 0 starts a new list.
  for (const ListRow& row : all) {
    if (row.index == 0) shown.emplace_back();
    shown.back().push_back(row.col0 + "/" + row.flags);
  }
  ASSERT_EQ(shown.size(), 7u) << result.describe();
  EXPECT_EQ(shown[0], (std::vector<std::string>{"< Top >/-", "other.txt/sf"}));
  EXPECT_EQ(shown[1], (std::vector<std::string>{"< Top >/-", "other.txt/-"}));
  EXPECT_EQ(shown[2], (std::vector<std::string>{"< Inner >/sf", "file.txt/-"}));
  EXPECT_EQ(shown[3], (std::vector<std::string>{"song.mp3/sf"}));
  EXPECT_EQ(shown[4], (std::vector<std::string>{"< Inner >/sf", "file.txt/-"}));
  EXPECT_EQ(shown[5], (std::vector<std::string>{"< Inner >/s", "file.txt/sf"}));
  EXPECT_EQ(shown[6], (std::vector<std::string>{"< Top >/sf", "other.txt/-"}));
  image.unmount();
}

}  // namespace
}  // namespace qelvo::test
