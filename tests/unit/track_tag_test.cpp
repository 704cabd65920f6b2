// Track and disc numbers from real files through the file port.
#include "tags/track_tag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "model/entry_table.h"
#include "support/id3_bytes.h"

namespace {

using namespace id3;

// A run of one byte that is not a letter, so it can never be mistaken for an "ID3" or "TAG" mark.
Bytes Audio(size_t n) { return Fill(n, 0xA5); }

// An ID3v1 tag; v1.1 when track is not 0 (a zero before the track byte).
Bytes Id3v1(uint8_t track, uint8_t beforeTrack = 0) {
  // Title, artist, album, year and comment, then the comment's last two bytes and the genre.
  return Text("TAG") + Fill(122, ' ') + Bytes{beforeTrack, track, 12};
}

struct TrackCase {
  const char* name;
  Bytes content;
  // 0 stands for no number found.
  int32_t track, disc;
};

// Several rows place another frame before the track, so a wrong size there loses the number. In
// the synchsafe row the title body is 1 + 200 = 201 bytes, stored as 01 49 at seven bits a byte;
// read as a plain integer that is 329, and the reader would jump past TRCK. An ID3v1 block is 3 +
// 122 + 3 = 128 bytes at the end of the file, and it fills in a track that the ID3v2 tag lacks
// while the disc of the latter stays.
const TrackCase kCases[] = {
    {"v2.3 track alone", Tag(3, 0, Frame(3, "TRCK", Ansi("7"))) + Audio(64), 7, 0},
    {"v2.3 track of a count, disc of a count",
     Tag(3, 0, Frame(3, "TALB", Ansi("Album")) + Frame(3, "TRCK", Ansi("3/12")) + Frame(3, "TPOS", Ansi("2/2"))) +
         Audio(64),
     3, 2},
    {"v2.3 UTF-16 big-endian", Tag(3, 0, Frame(3, "TRCK", Utf16(u"11/20", true))), 11, 0},
    {"v2.3 UTF-16 little-endian", Tag(3, 0, Frame(3, "TRCK", Utf16(u"04", false))), 4, 0},
    {"v2.2 TRK and TPA", Tag(2, 0, Frame(2, "TT2", Ansi("Title")) + Frame(2, "TRK", Ansi("5/9")) +
                                       Frame(2, "TPA", Ansi("1"))),
     5, 1},
    {"v2.4 synchsafe sizes, UTF-8",
     Tag(4, 0, FrameV24("TIT2", Bytes{3} + Text(std::string(200, 'x'))) + FrameV24("TRCK", Bytes{3} + Text("12"))),
     12, 0},
    {"v2.4 data length indicator", Tag(4, 0, FrameV24("TPOS", Ansi("3"), 0x01) + FrameV24("TRCK", Ansi("8"), 0x01)), 8,
     3},
    {"v2.3 unsynchronised before the track",
     Tag(3, 0x80, Unsync(Frame(3, "APIC", Bytes{0xFF, 0x00, 0xFF, 0xE0, 1}) + Frame(3, "TRCK", Ansi("6")))), 6, 0},
    {"v2.3 extended header", Tag(3, 0x40, BigEndian(6, 4) + Fill(6) + Frame(3, "TRCK", Ansi("9"))), 9, 0},
    {"ID3v1.1 track byte", Audio(300) + Id3v1(14), 14, 0},
    {"ID3v2 without a track, ID3v1.1 with one", Tag(3, 0, Frame(3, "TPOS", Ansi("2"))) + Audio(64) + Id3v1(3), 3, 2},
    {"ID3v1.0: a comment where v1.1 has the track", Audio(300) + Id3v1(14, 'x'), 0, 0},
    {"no tag", Audio(400), 0, 0},
    {"a track frame with no number", Tag(3, 0, Frame(3, "TRCK", Ansi("/12"))), 0, 0},
    {"a frame size past the tag", Tag(3, 0, FrameHeader(3, "TRCK", 4000) + Ansi("2")), 2, 0},
    {"shorter than a header", Text("ID3"), 0, 0},
};

class TrackTagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("track_tag_test_" + std::to_string(random()));
    // The call returns false for a folder that already exists, so a clash of random names stops
    // the test before it touches files of another run.
    ASSERT_TRUE(std::filesystem::create_directory(folder_));
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    // The entry table is global, so the entries made here must not reach the next test.
    ResetEntryStorage();
  }

  // Writes the content to t.mp3, replacing the previous case, and builds a table of two entries,
  // the folder and the file in it, so that ReadTrackTag finds the file through its index.
  TrackNumber Read(const Bytes& content) {
    {
      // The inner block closes the stream, which puts all bytes on disk before the file is read
      // back. Binary mode keeps newline bytes as they are.
      std::ofstream out(folder_ / "t.mp3", std::ios::binary);
      out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    ResetEntryStorage();
    // The table has to start empty, because the file entry below names its parent as index 0,
    // which must be the folder just added.
    entryCount = 0;
    const std::u16string root = folder_.u16string();
    AddEntry(root.c_str(), -1, 1);
    const int32_t file = AddEntry(u"t.mp3", 0, 0);
    return ReadTrackTag(file);
  }

  std::filesystem::path folder_;
};

TEST_F(TrackTagTest, NumbersFromEachKindOfTag) {
  for (const TrackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const TrackNumber number = Read(c.content);
    EXPECT_EQ(number.track, c.track);
    EXPECT_EQ(number.disc, c.disc);
  }
}

TEST_F(TrackTagTest, AMissingFileHasNoNumbers) {
  ResetEntryStorage();
  entryCount = 0;
  const std::u16string root = folder_.u16string();
  AddEntry(root.c_str(), -1, 1);
  // No such file is created, and the outcome is the same pair of zeros as for a file without a
  // tag.
  const TrackNumber number = ReadTrackTag(AddEntry(u"gone.mp3", 0, 0));
  EXPECT_EQ(number.track, 0);
  EXPECT_EQ(number.disc, 0);
}

TEST(DecodeNumberText, ReadsOnlyTheLeadingNumberAndNothingPastTheEnd) {
  const struct {
    Bytes data;
    // Counts the encoding byte at the front. "12" is 3 bytes, so 2 leave only the digit 1. In
    // UTF-16 "10" takes 1 + 2 + 4 = 7 bytes with its byte order mark; at 6 the second digit is cut
    // in half and dropped.
    size_t readable;  // bytes the decoder may read
    int32_t number;
  } cases[] = {
      {Ansi("3/12"), 5, 3},
      {Ansi(" 4"), 3, 4},
      {Ansi("12"), 2, 1},  // the end cuts the text
      {Ansi("x1"), 3, 0},
      {Bytes{}, 0, 0},
      {Utf16(u"10", true), 7, 10},
      {Utf16(u"10", true), 6, 1},  // half a unit is not read
      {Bytes{2, 0, '7'}, 3, 7},     // UTF-16 big-endian without a mark
  };
  for (const auto& c : cases) {
    // The second pointer is one past the last readable byte. For the empty row both pointers are
    // equal, so not even the encoding byte may be read.
    EXPECT_EQ(DecodeNumberText(c.data.data(), c.data.data() + c.readable), c.number)
        << "readable " << c.readable;
  }
}

}  // namespace
