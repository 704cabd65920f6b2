// Sorting by track number and by year with real files of every format the
// tags are read from (made by ffmpeg and mutagen), on a real exFAT drive
// through qelvo-script, the order read back from the unmounted image by
// fatsort -l; and a folder's year past what a Mac left in front of its music.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/id3_bytes.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"
#include "tests/support/tree_read.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

std::string Mp3WithYear(const std::string& year) {
  const id3::Bytes tag = id3::Tag(3, 0, id3::Frame(3, "TYER", id3::Ansi(year)));
  return std::string(tag.begin(), tag.end()) + std::string(300, '\x55');
}

// What a Mac writes beside "01 Intro.mp3": the AppleDouble magic, then its Finder info.
std::string AppleDouble() { return std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(4088, '\0'); }

class AudioSortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    audio_ = fs::temp_directory_path() / ("qelvo-audio-sort-" + std::to_string(::getpid()));
    ProcessRequest request;
    request.argv = {"/usr/bin/python3", QELVO_SOURCE_DIR "/tests/support/make_audio_files.py", audio_.string()};
    const ProcessResult made = runProcess(request);
    made_ = made.ok();
    madeError_ = made.err;
  }
  static void TearDownTestSuite() { fs::remove_all(audio_); }

  void SetUp() override {
    REQUIRE_IMAGES();
    ASSERT_TRUE(made_) << "make_audio_files.py: " << madeError_;
  }

  // A file of the generated set, under another path on the drive.
  static FillEntry Audio(const std::string& path, const std::string& generated) {
    return FillEntry(path, ReadBytes(audio_ / fs::u8path(generated)));
  }

  void Fill(const std::vector<FillEntry>& entries) {
    image_.emplace(FatImage::makeExfat(16));
    image_->mount();
    image_->fill(entries);
    image_->unmount();
  }

  // Runs the script after the load, then saves the whole drive and reads its order back.
  DiskOrder SortAndSave(const std::string& script, ScriptResult* shown) {
    image_->mount();
    *shown = runScript("launch " + image_->mountPoint().string() + "\nwait\n" + script +
                       "select .\ncommand 101\nwait\nstatus\n");
    image_->unmount();
    EXPECT_EQ(shown->exitCode(), 0) << shown->describe();
    EXPECT_EQ(statusText(*shown, 0).value_or("").rfind("保存しました", 0), 0u) << shown->describe();
    const CheckResult check = image_->check();
    EXPECT_TRUE(check.clean) << check.output;
    return image_->readOrder();
  }

  static inline fs::path audio_;
  static inline bool made_ = false;
  static inline std::string madeError_;
  std::optional<FatImage> image_;
};

// Disc first (none before disc 1), then track, whatever the format; files
// without a number (no tag, a damaged one, the extension alone) after them
// by name; the folder last.
TEST_F(AudioSortTest, ByTrackNumberAcrossFormats) {
  ASSERT_NO_FATAL_FAILURE(Fill({{"F/"},
                                Audio("F/夜.m4a", "03 夜.m4a"),   // disc 2, track 3
                                Audio("F/w.wma", "w.wma"),        // disc 1, track 4
                                {"F/Sub/"},
                                Audio("F/info.wav", "info.wav"),  // track 11
                                Audio("F/damaged.flac", "damaged.flac"),
                                Audio("F/f.flac", "f.flac"),      // disc 1, track 3
                                Audio("F/raw.aac", "raw.aac"),    // track 7
                                Audio("F/text.m4a", "text.m4a"),
                                Audio("F/o.opus", "o.opus"),      // disc 1, track 2
                                Audio("F/id3.wav", "id3.wav"),    // disc 2, track 12
                                Audio("F/v.ogg", "v.ogg"),        // track 8
                                Audio("F/mp4.aac", "mp4.aac"),    // track 5
                                {"F/cover.jpg", "jpeg"}}));
  ScriptResult run;
  const DiskOrder order = SortAndSave("select F\ncommand 124\nwait\n", &run);
  ASSERT_TRUE(order.count("/F/")) << run.describe();
  EXPECT_EQ(order.at("/F/"), (Names{"mp4.aac", "raw.aac", "v.ogg", "info.wav", "o.opus", "f.flac", "w.wma", "夜.m4a",
                                    "id3.wav", "cover.jpg", "damaged.flac", "text.m4a", "Sub"}))
      << run.describe();
}

// Each album's year comes from its first audio file, of whichever format;
// an album whose first file a Mac left ("._01 Intro.mp3") has the year of
// the real track after it; albums without a year go last.
TEST_F(AudioSortTest, ByYearAcrossFormats) {
  ASSERT_NO_FATAL_FAILURE(Fill({{"A m4a/"}, {"A m4a/cover.jpg", "jpeg"}, Audio("A m4a/01 夜.m4a", "03 夜.m4a"),
                                {"B wma/"}, Audio("B wma/01.wma", "w.wma"),
                                {"C none/"}, Audio("C none/01.m4a", "text.m4a"), Audio("C none/02.flac", "f.flac"),
                                {"D flac/"}, Audio("D flac/01.flac", "f.flac"),
                                {"E ogg/"}, Audio("E ogg/01.ogg", "v.ogg"),
                                {"G opus/"}, Audio("G opus/01.opus", "o.opus"),
                                {"H wav/"}, Audio("H wav/01.wav", "info.wav"),
                                {"I aac/"}, Audio("I aac/01.aac", "raw.aac"),
                                {"J mac/"}, {"J mac/._01 Intro.mp3", AppleDouble()},
                                {"J mac/01 Intro.mp3", Mp3WithYear("1990")}}));
  ScriptResult run;
  const DiskOrder order = SortAndSave("select .\nrows\ncommand 109\nwait\n", &run);
  std::map<std::string, std::string> years;
  for (const ListRow& row : listRows(run)) years.emplace(row.col0, row.col1);  // the first listing
  EXPECT_EQ(years["< A m4a >"], "2004");
  EXPECT_EQ(years["< C none >"], "");  // its first audio file only has the extension
  EXPECT_EQ(years["< J mac >"], "1990");
  ASSERT_TRUE(order.count("/")) << run.describe();
  EXPECT_EQ(order.at("/"), (Names{"E ogg", "I aac", "J mac", "H wav", "D flac", "A m4a", "B wma", "G opus", "C none"}))
      << run.describe();
}

// The year stays shown when the Mac's files go (command 130), without a
// reload; the leftover is gone from the list and from the drive.
TEST_F(AudioSortTest, YearShownWhenTheMacLeftoversGo) {
  ASSERT_NO_FATAL_FAILURE(Fill({{"Album/"}, {"Album/._01 Intro.m4a", AppleDouble()},
                                Audio("Album/01 Intro.m4a", "03 夜.m4a"), {"Other/"},
                                {"Other/._01.mp3", AppleDouble()}, {"Other/01.mp3", Mp3WithYear("1990")}}));
  image_->mount();
  const ScriptResult run = runScript("launch " + image_->mountPoint().string() +
                                     "\nwait\nselect .\nrows\nanswer yes\ncommand 130\nwait\nrows\nselect Album\nrows\n");
  image_->unmount();
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  const std::vector<ListRow> rows = listRows(run);
  ASSERT_EQ(rows.size(), 2u + 2u + 1u) << run.describe();
  for (int shown : {0, 2}) {  // before and after the removal
    EXPECT_EQ(rows[shown].col0, "< Album >");
    EXPECT_EQ(rows[shown].col1, "2004") << run.describe();
    EXPECT_EQ(rows[shown + 1].col0, "< Other >");
    EXPECT_EQ(rows[shown + 1].col1, "1990") << run.describe();
  }
  EXPECT_EQ(rows[4].col0, "01 Intro.m4a");
  const DiskOrder order = image_->readOrder();
  EXPECT_EQ(order.at("/Album/"), (Names{"01 Intro.m4a"}));
  EXPECT_EQ(order.at("/Other/"), (Names{"01.mp3"}));
}

}  // namespace
}  // namespace qelvo::test
