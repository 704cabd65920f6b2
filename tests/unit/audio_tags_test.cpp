// Years and track numbers of real files of every format, made by Debian's
// tools (ffmpeg for the audio, ffmpeg's muxers or mutagen for the tags) by
// tests/support/make_audio_files.py. On Linux the test makes them itself; under
// Wine, scripts/test-win.sh makes them and names their folder in
// QELVO_AUDIO_FILES, so the Win32 file calls read the same files.
#include "tags/audio_tags.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "model/entry_table.h"
#include "ops/folder_year.h"
#include "ops/mac_leftovers.h"
#include "support/fault_fs.h"

namespace {

struct AudioCase {
  const char16_t* name;
  const char16_t* year;  // u"kept": none found, the field keeps what it held
  int32_t track, disc;
};

const AudioCase kCases[] = {
    {u"03 夜.m4a", u"2004", 3, 2},    // ©day "2004-05-01", trkn 3 of 12, disk 2 of 2
    {u"mp4.aac", u"1998", 5, 0},      // an MP4 file named .aac
    {u"raw.aac", u"1987", 7, 0},      // raw AAC behind an ID3v2.3 tag: TYER, TRCK "7/9"
    {u"w.wma", u"2011", 4, 1},        // WM/TrackNumber "4/10", WM/PartOfSet "1/2"
    {u"dword.wma", u"2012", 6, 0},    // WM/Year and WM/TrackNumber as DWORDs
    {u"f.flac", u"1999", 3, 1},       // DATE, TRACKNUMBER "3/12", DISCNUMBER "1"
    {u"v.ogg", u"1977", 8, 0},        // Vorbis with YEAR instead of DATE
    {u"o.opus", u"2020", 2, 1},       // DATE "2020-01-01", "2/5", "1/1"
    {u"opus.ogg", u"2021", 9, 0},     // Opus inside a file named .ogg
    {u"info.wav", u"1995", 11, 0},    // INFO: ICRD, IPRT
    {u"id3.wav", u"2001", 12, 2},     // the "id3 " chunk: TDRC, TRCK "12/12", TPOS
    {u"untagged.flac", u"kept", 0, 0},
    {u"untagged.m4a", u"kept", 0, 0},
    {u"damaged.m4a", u"kept", 0, 0},   // the item list's size runs past the file
    {u"damaged.flac", u"kept", 0, 0},  // the comment's vendor length runs past the block
    {u"damaged.ogg", u"kept", 0, 0},   // cut inside the comment page
    {u"text.m4a", u"kept", 0, 0},      // the extension alone
    {u"text.wma", u"kept", 0, 0},
    {u"text.flac", u"kept", 0, 0},
    {u"text.ogg", u"kept", 0, 0},
    {u"text.opus", u"kept", 0, 0},
    {u"text.wav", u"kept", 0, 0},
    {u"text.aac", u"kept", 0, 0},
};

std::string Narrow(const char16_t* text) {
  const std::u8string bytes = std::filesystem::path(std::u16string(text)).u8string();
  return std::string(bytes.begin(), bytes.end());
}

class AudioTagsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (const char* given = std::getenv("QELVO_AUDIO_FILES"); given && *given) {
      // A copy of its own: the files are opened without sharing, and other
      // test processes read the same ones at the same time.
      std::random_device random;
      folder_ = std::filesystem::temp_directory_path() / ("audio_tags_test_" + std::to_string(random()));
      std::filesystem::copy(std::filesystem::path(given), folder_, std::filesystem::copy_options::recursive);
      return;
    }
#ifdef _WIN32
    return;  // made on Linux by scripts/test-win.sh
#else
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("audio_tags_test_" + std::to_string(random()));
    const std::string command = "/usr/bin/python3 " QELVO_SOURCE_DIR "/tests/support/make_audio_files.py '" +
                                folder_.string() + "'";
    made_ = std::system(command.c_str()) == 0;
#endif
  }
  static void TearDownTestSuite() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  void SetUp() override {
#ifdef _WIN32
    if (folder_.empty()) GTEST_SKIP() << "QELVO_AUDIO_FILES names no folder of audio files (scripts/test-win.sh makes them)";
#else
    if (!std::getenv("QELVO_AUDIO_FILES")) {
      ASSERT_TRUE(made_) << "make_audio_files.py failed: ffmpeg and python3-mutagen (scripts/install-deps.sh core)";
    }
#endif
    ASSERT_TRUE(std::filesystem::is_regular_file(folder_ / u"03 夜.m4a")) << folder_;
    ResetEntryStorage();
    entryCount = 0;
    AddEntry(folder_.u16string().c_str(), -1, 1);
  }
  void TearDown() override { ResetEntryStorage(); }

  static int32_t AddFile(const char16_t* name) { return AddEntry(name, 0, 0); }

  static inline std::filesystem::path folder_;
  [[maybe_unused]] static inline bool made_ = false;  // Linux: whether the files were made here
};

TEST_F(AudioTagsTest, YearTrackAndDiscOfEachFormat) {
  for (const AudioCase& c : kCases) {
    SCOPED_TRACE(Narrow(c.name));
    const int32_t file = AddFile(c.name);
    CopyText(EntryTable[file]->year, 5, u"kept");
    ReadAudioYear(file);
    EXPECT_EQ(std::u16string(EntryTable[file]->year), std::u16string(c.year));
    const TrackNumber number = ReadAudioTrack(file);
    EXPECT_EQ(number.track, c.track);
    EXPECT_EQ(number.disc, c.disc);
  }
}

TEST_F(AudioTagsTest, FormatsByExtensionCaseIgnored) {
  const struct {
    const char16_t* name;
    int32_t format;
  } kNames[] = {
      {u"a.mp3", kMp3Audio},   {u"A.MP3", kMp3Audio},   {u"x.M4a", kMp4Audio},  {u"x.aac", kAacAudio},
      {u"x.WMA", kAsfAudio},   {u"x.flac", kFlacAudio}, {u"x.ogg", kOggAudio},  {u"x.oga", kOggAudio},
      {u"x.Opus", kOpusAudio}, {u"x.wav", kWavAudio},   {u".mp3", kNotAudio},   {u".flac", kNotAudio},
      {u"x.mp3 ", kNotAudio},  {u"x.mp4", kNotAudio},   {u"x.jpg", kNotAudio},  {u"flac", kNotAudio},
      {u"x.m4a.txt", kNotAudio}, {u"x.ｍｐ3", kNotAudio}, {u"", kNotAudio},
  };
  for (const auto& n : kNames) EXPECT_EQ(AudioFormatOfName(n.name), n.format) << Narrow(n.name);
}

// TagLib reads only through the file services: with the open failing there,
// nothing is found, and each read opens the file once and closes it.
TEST_F(AudioTagsTest, ReadsOnlyThroughTheFileServices) {
  InstallFaultInjector();
  const int32_t file = AddFile(u"f.flac");
  for (FsOperation op : {FsOperation::OpenRead, FsOperation::ReadEntryInfo}) {
    ResetCallCounts();
    FailCall(op, 1);
    CopyText(EntryTable[file]->year, 5, u"kept");
    ReadAudioYear(file);
    EXPECT_EQ(std::u16string(EntryTable[file]->year), u"kept");
    FailCall(op, 1);
    EXPECT_EQ(ReadAudioTrack(file).track, 0);
  }
  ResetCallCounts();
  ReadAudioYear(file);
  EXPECT_EQ(std::u16string(EntryTable[file]->year), u"1999");
  EXPECT_EQ(CallCount(FsOperation::OpenRead), 1);
  EXPECT_EQ(CallCount(FsOperation::CloseFile), 1);
  EXPECT_GE(CallCount(FsOperation::ReadFile), 1);
  // A read that fails part-way gives what was read before it, or nothing.
  for (int k = 1; k <= 4; ++k) {
    ResetCallCounts();
    FailCall(FsOperation::ReadFile, k);
    const TrackNumber number = ReadAudioTrack(file);
    EXPECT_TRUE(number.track == 0 || number.track == 3) << k;
    EXPECT_EQ(CallCount(FsOperation::CloseFile), 1);
  }
  RemoveFaultInjector();
}

// A folder's year comes from its first audio file of any format, past what a
// Mac left in front of it; a leftover that goes makes the year looked up again.
TEST_F(AudioTagsTest, FolderYearFromTheFirstRealAudioFile) {
  const int32_t album = AddEntry(u".", 0, 1);  // the folder itself again: its files are the cases
  const int32_t leftover = AddEntry(u"._03 夜.m4a", album, 0);
  EntryTable[leftover]->macLeftover = kAppleDoubleFile;
  AddEntry(u"cover.jpg", album, 0);
  AddEntry(u"v.ogg", album, 0);
  AddEntry(u"03 夜.m4a", album, 0);
  LoadFolderYear(album);
  EXPECT_EQ(std::u16string(EntryTable[album]->year), u"1977");
  // Unmarked (the user's own file of that name), it would be taken first and give none.
  EntryTable[album]->yearLoaded = 0;
  EntryTable[leftover]->macLeftover = kNoMacLeftover;
  EntryTable[album]->year[0] = 0;
  LoadFolderYear(album);
  EXPECT_EQ(std::u16string(EntryTable[album]->year), u"");
}

// A leftover that turns out to be the user's own file by the time it is to
// go (a real track now stands under its name) stays, unmarked: the folder's
// year is then looked up again, from it.
TEST_F(AudioTagsTest, FolderYearLookedUpAgainWhenALeftoverStays) {
  std::random_device random;
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("audio_tags_leftover_" + std::to_string(random()));
  ASSERT_TRUE(std::filesystem::create_directories(scratch / "Album"));
  std::filesystem::copy_file(folder_ / u"03 夜.m4a", scratch / "Album" / "._00.m4a");  // no AppleDouble magic
  std::filesystem::copy_file(folder_ / u"v.ogg", scratch / "Album" / "01.ogg");
  ResetEntryStorage();
  entryCount = 0;
  AddEntry(scratch.u16string().c_str(), -1, 1);
  const int32_t album = AddEntry(u"Album", 0, 1);
  const int32_t leftover = AddEntry(u"._00.m4a", album, 0);
  EntryTable[leftover]->macLeftover = kAppleDoubleFile;  // as the load found it
  AddEntry(u"01.ogg", album, 0);
  LoadFolderYear(album);
  EXPECT_EQ(std::u16string(EntryTable[album]->year), u"1977");
  FsFailure failure;
  EXPECT_EQ(RemoveMacLeftover(leftover, &failure), kLeftoverKept);
  EXPECT_TRUE(std::filesystem::exists(scratch / "Album" / "._00.m4a"));
  LoadFolderYear(album);
  EXPECT_EQ(std::u16string(EntryTable[album]->year), u"2004");
  std::filesystem::remove_all(scratch);
}

}  // namespace
