#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/entry_table.h"
#include "support/id3_bytes.h"
#include "tags/year_tag.h"

namespace {

using namespace id3;

Bytes Audio(size_t n) { return Fill(n, 0xA5); }

Bytes Head(Bytes bytes, size_t n) {
  bytes.resize(n);
  return bytes;
}

// Extended header of version 2.3 with the given size field and padding size.
Bytes ExtendedHeader(uint32_t size, uint32_t padding) {
  Bytes out = BigEndian(size, 4) + Bytes{0, 0} + BigEndian(padding, 4);
  return out + Fill(size + 4 - out.size());
}

const Bytes kOtherFrame = Frame(3, "TALB", Text("Album"));

class YearTagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Portable, so the tag reader is also tried on the Win32 file calls.
    std::random_device random;
    const auto path = std::filesystem::temp_directory_path() /
                      ("year_tag_test_" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directory(path));
    folder = path.string();
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    ResetEntryStorage();
  }

  void Write(const std::string& name, const Bytes& content) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    ASSERT_TRUE(out.good());
  }

  // Runs the reader on the file entry `name` below the folder, its year field
  // holding `before`; returns all 5 units of the field.
  std::u16string Read(const std::string& name, const std::u16string& before) {
    ResetEntryStorage();
    entryCount = 0;
    const std::u16string root(folder.begin(), folder.end());
    const std::u16string file(name.begin(), name.end());
    EXPECT_EQ(AddEntry(root.c_str(), -1, 1), 0);
    const int32_t index = AddEntry(file.c_str(), 0, 0);
    EXPECT_EQ(index, 1);
    std::copy(before.begin(), before.end(), EntryTable[index]->year);
    ReadYearTag(index);
    return std::u16string(EntryTable[index]->year, 5);
  }

  std::string folder;
};

// The 5 units of a year field holding text.
std::u16string Field(std::u16string text) {
  text.resize(5, 0);
  return text;
}

const std::u16string kBefore = u"zz";

struct ContentCase {
  const char* label;
  Bytes file;
  std::u16string expected;  // the text the year field holds afterwards
};

std::vector<ContentCase> ContentCases() {
  const uint32_t large = 600000;
  // Padding of the extended header that holds a year frame.
  const Bytes padded = YearFrame(3, Ansi("1993")) + Fill(25);
  // A v2.2 year frame beginning at tag offset `at`, after one filler frame.
  auto v22YearAt = [](uint32_t at) {
    return Tag(2, 0, Frame(2, "PIC", Fill(at - 10 - 6, 1)) + YearFrame(2, Ansi("1996")) + Fill(64));
  };
  return {
      {"v2.3 ANSI", Tag(3, 0, kOtherFrame + YearFrame(3, Ansi("1999")) + Fill(32)) + Audio(300), u"1999"},
      {"v2.3 UTF-16 big-endian", Tag(3, 0, YearFrame(3, Utf16(u"2004", true)) + Fill(16)), u"2004"},
      {"v2.3 UTF-16 little-endian", Tag(3, 0, YearFrame(3, Utf16(u"2004", false)) + Fill(16)), u"2004"},
      {"v2.2 ANSI", Tag(2, 0, Frame(2, "TAL", Text("x")) + YearFrame(2, Ansi("1987")) + Fill(8)), u"1987"},
      {"v2.2 UTF-16", Tag(2, 0, YearFrame(2, Utf16(u"1988", true)) + Fill(8)), u"1988"},
      {"v2.2 compression bit is no extended header", Tag(2, 0x40, YearFrame(2, Ansi("1986"))), u"1986"},
      {"text of five characters keeps four", Tag(3, 0, YearFrame(3, Ansi("19995")) + Fill(8)), u"1999"},
      {"zero byte ends the text", Tag(3, 0, YearFrame(3, Ansi(std::string("87\0\0", 4))) + Fill(8)), u"87"},
      {"frame of size 5 followed by a frame", Tag(3, 0, YearFrame(3, Ansi("2004")) + kOtherFrame), u"2004"},
      // Only the pair inside the frame is swapped; the units after it are little-endian.
      {"big-endian mark swaps only inside the frame",
       Tag(3, 0, YearFrame(3, Bytes{1, 0xFE, 0xFF, 0, '2'}) + Bytes{'0', 0, '0', 0, '4', 0} + Fill(8)),
       u"2004"},
      {"unsynchronised frames with FF 00 before the year",
       Tag(3, 0x80,
           Unsync(Frame(3, "APIC", Bytes{0xFF, 0x00, 0xFF, 0xFF, 0xE0, 0xFF, 0x41, 0xFF}) +
                  Frame(3, "TALB", Bytes{0xFF}) + YearFrame(3, Ansi("2001")) + Fill(8))),
       u"2001"},
      {"unsynchronised v2.2 tag",
       Tag(2, 0x80, Unsync(Frame(2, "PIC", Bytes{0xFF, 0xFF, 0x00}) + YearFrame(2, Ansi("1983")))), u"1983"},
      // Size 6: frames from offset 20, and the padding size field is not used.
      {"extended header of size 6", Tag(3, 0x40, ExtendedHeader(6, 40) + YearFrame(3, Ansi("1991"))), u"1991"},
      {"extended header of size 10",
       Tag(3, 0x40, ExtendedHeader(10, 40) + kOtherFrame + YearFrame(3, Ansi("1992")) + Fill(40)), u"1992"},
      {"year frame in the padding is not read",
       Tag(3, 0x40, ExtendedHeader(10, uint32_t(padded.size())) + kOtherFrame + padded), kBefore},
      {"padding larger than the body", Tag(3, 0x40, ExtendedHeader(10, 500) + YearFrame(3, Ansi("1994"))), kBefore},
      {"zero byte ends the frames", Tag(3, 0, kOtherFrame + Fill(20) + YearFrame(3, Ansi("1995"))), kBefore},
      // v2.4: the recording time TDRC; a v2.3 year frame there is not one, and
      // the ID3v1 tag is not looked at when the ID3v2 tag has no year.
      {"v2.4 tag with only a v2.3 year frame, even with an ID3v1 year",
       Tag(4, 0, YearFrame(3, Ansi("2002"))) + Audio(200) + Id3v1("1980"), kBefore},
      {"v2.4 TDRC year", Tag(4, 0, FrameV24("TDRC", Ansi("2002"))) + Audio(200) + Id3v1("1980"), u"2002"},
      {"v2.4 TDRC date and time", Tag(4, 0, FrameV24("TDRC", Ansi("2003-05-06T07:08"))), u"2003"},
      {"v2.4 TDRC in UTF-8", Tag(4, 0, FrameV24("TDRC", Bytes{3} + Text("2011-01"))), u"2011"},
      {"v2.4 TDRC in UTF-16 with a mark", Tag(4, 0, FrameV24("TDRC", Utf16(u"2012", true))), u"2012"},
      {"v2.4 TDRC in UTF-16 big-endian without a mark",
       Tag(4, 0, FrameV24("TDRC", Bytes{2, 0, '2', 0, '0', 0, '1', 0, '3'})), u"2013"},
      // 200 is 0x148 as a synchsafe number: read as plain big-endian the walk would miss TDRC.
      {"v2.4 synchsafe size of a large frame before TDRC",
       Tag(4, 0, FrameV24("APIC", Fill(200, 7)) + FrameV24("TDRC", Ansi("2014"))), u"2014"},
      {"v2.4 extended header (its size counts itself)",
       Tag(4, 0x40, Syncsafe(6) + Bytes{1, 0} + FrameV24("TDRC", Ansi("2015"))), u"2015"},
      {"v2.4 data length indicator", Tag(4, 0, FrameV24("TDRC", Ansi("2016"), 0x01)), u"2016"},
      {"v2.4 TDRC cut by the end of the file", Header(4, 0, 5000) + Text("TDRC") + Syncsafe(5) + Bytes{0, 0} + Ansi("20"),
       u"20"},
      {"v2.3 without year frame, ID3v1 year", Tag(3, 0, kOtherFrame + Fill(8)) + Audio(200) + Id3v1("1975"),
       kBefore},
      {"ID3v1 only, trailing spaces trimmed", Audio(500) + Id3v1("99  "), u"99"},
      {"ID3v1 trimming stops at a zero", Audio(500) + Id3v1(std::string("9 \0 ", 4)), u"9 "},
      {"ID3v1 file of exactly 128 bytes", Id3v1("1970"), u"1970"},
      {"file shorter than 10 bytes", Text("ID3\x03"), kBefore},
      {"file shorter than 128 bytes", Head(Id3v1("1971"), 127), kBefore},
      {"v2.3 year after a large frame",
       Tag(3, 0, Frame(3, "APIC", Fill(large, 0xFF)) + YearFrame(3, Ansi("2010")) + Fill(16)) + Audio(100),
       u"2010"},
      {"v2.2 year frame starting below offset 524288", v22YearAt(524287), u"1996"},
      {"v2.2 year frame starting at offset 524288", v22YearAt(524288), kBefore},
      {"tag claiming more than the file holds",
       Header(3, 0, 1000000) + kOtherFrame + YearFrame(3, Ansi("2005")) + Fill(20), u"2005"},
      {"tag claiming more, file ending in a frame header", Header(3, 0, 5000) + kOtherFrame + Text("TYER"),
       kBefore},
      {"ANSI text cut by the end of the file", Header(3, 0, 5000) + FrameHeader(3, "TYER", 5) + Ansi("19"), u"19"},
      {"UTF-16 text cut by the end of the file",
       Header(3, 0, 5000) + FrameHeader(3, "TYER", 11) + Utf16(u"20", true) + Bytes{'0'}, u"20"},
      {"encoding byte beyond the end of the file", Header(3, 0, 5000) + FrameHeader(3, "TYER", 5), kBefore},
      {"text cut by the end of the tag",
       Tag(3, 0, YearFrame(3, Ansi("20"))) + Text("13") + Audio(100), u"20"},
      {"frame of size zero is stepped over",
       Tag(3, 0, FrameHeader(3, "TALB", 0) + YearFrame(3, Ansi("2006"))), u"2006"},
      {"huge frame size ends the walk",
       Tag(3, 0, FrameHeader(3, "TALB", 0xFFFFFFF0u) + YearFrame(3, Ansi("2007")) + Fill(8)), kBefore},
      {"huge v2.2 frame size ends the walk",
       Tag(2, 0, FrameHeader(2, "TAL", 0xFFFFFF) + YearFrame(2, Ansi("2008")) + Fill(8)), kBefore},
      {"year frame of 16 MiB or more is not recognised",
       Tag(3, 0, FrameHeader(3, "TYER", 0x01000005) + Ansi("2009") + Fill(8)), kBefore},
      {"v2.2 year frame of 64 KiB or more is not recognised",
       Tag(2, 0, FrameHeader(2, "TYE", 0x010005) + Ansi("2009") + Fill(8)), kBefore},
  };
}

TEST_F(YearTagTest, YearFromTagContent) {
  for (const ContentCase& c : ContentCases()) {
    SCOPED_TRACE(c.label);
    Write("track.mp3", c.file);
    EXPECT_EQ(Read("track.mp3", kBefore), Field(c.expected));
  }
}

TEST_F(YearTagTest, OnlyNamesEndingInMp3AreRead) {
  const Bytes content = Tag(3, 0, YearFrame(3, Ansi("1999")) + Fill(8));
  const struct {
    const char* name;
    bool read;
  } cases[] = {{"LIVE.MP3", true}, {"a.mp3", true}, {"x.Mp3", true}, {".mp3", false},
               {"x.mp3 ", false},  {"abc", false},  {"x.mp4", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, content);
    EXPECT_EQ(Read(c.name, kBefore), Field(c.read ? u"1999" : kBefore));
  }
}

// Trailing spaces of what the field held go after every attempt that opened
// (or tried to open) the file, but not for a tag version that is not read.
TEST_F(YearTagTest, EarlierYearIsTrimmedOnlyAfterAnAttempt) {
  const std::u16string spaced = u"ab  ";
  // v2.4 is read (here without a year of its own); a v2.5 tag is not.
  Write("v24.mp3", Tag(4, 0, YearFrame(3, Ansi("2002"))) + Id3v1("1980"));
  Write("v25.mp3", Tag(5, 0, FrameV24("TDRC", Ansi("2002"))) + Id3v1("1980"));
  Write("plain.mp3", Audio(400));
  Write("plain.mp4", Audio(400));
  const struct {
    const char* name;
    std::u16string expected;
  } cases[] = {{"missing.mp3", u"ab"}, {"plain.mp3", u"ab"}, {"v24.mp3", u"ab"},
               {"v25.mp3", spaced},    {"plain.mp4", spaced}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.name, spaced), Field(c.expected));
  }
}

// Direct decoding never looks at or past the end of the tag data.
TEST(DecodeYearText, StopsAtTheEndOfTheTagData) {
  const std::u16string before = u"wxyz";
  const struct {
    const char* label;
    Bytes data;
    size_t inMemory;
    std::u16string expected;
  } cases[] = {
      {"ANSI whole", Ansi("19995"), 6, u"1999"},
      {"ANSI cut", Ansi("1999"), 3, u"19"},
      {"ANSI only the encoding byte", Ansi("1999"), 1, u""},
      {"nothing in memory", Ansi("1999"), 0, before},
      {"UTF-16 cut inside a unit", Utf16(u"2004", true), 8, u"20"},
      {"UTF-16 mark cut", Utf16(u"2004", true), 2, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The bytes past the end hold digits that must not show up.
    Bytes memory = c.data + Text("777777");
    char16_t year[5] = {};
    std::copy(before.begin(), before.end(), year);
    DecodeYearText(memory.data(), uint32_t(c.data.size()), year, memory.data() + c.inMemory);
    const std::u16string field(year, 5);
    ASSERT_NE(field.find(u'\0'), std::u16string::npos);
    EXPECT_EQ(field.substr(0, field.find(u'\0')), c.expected);
  }
}

}  // namespace
