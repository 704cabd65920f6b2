// The order file read and applied to a table built by hand; the playlist
// text of a table; the ANSI code page both ways; ID3 title text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/entry_table.h"
#include "ops/mac_leftovers.h"
#include "ops/order_file.h"
#include "ops/playlist_writer.h"
#include "platform/name_codec.h"
#include "platform/text.h"
#include "support/id3_bytes.h"
#include "support/table_check.h"
#include "tags/title_tag.h"

namespace {

using Paths = std::vector<std::u16string>;

// Each row is a name, 1 for a folder or 0 for a file, and its parent's index, -1 for the root. A
// folder's subtree must follow it directly. The tests below name entries by these indexes, so a
// row put in the middle shifts their numbers.
const std::vector<TableRow> kTree = {
    {u"/r", 1, -1},   // 0
    {u"b.mp3", 0, 0},  // 1
    {u"A", 1, 0},      // 2
    {u"a2.mp3", 0, 2}, // 3
    {u"Sub", 1, 2},    // 4
    {u"s.mp3", 0, 4},  // 5
    {u"a1.mp3", 0, 2}, // 6
    {u"c.txt", 0, 0},  // 7
    {u"a.mp3", 0, 0},  // 8
};

// Every entry's path below the root, in table order.
Paths TableOrder() {
  // These are bare names with the root's row first, not full paths, so they show the sequence
  // only; which folder an entry sits in needs the parent links or SortedEntryPaths.
  Paths order;
  for (const TableRow& row : ReadTable()) order.push_back(row.name);
  return order;
}

TEST(OrderFile, TextListsEveryEntryBelowTheRoot) {
  FillTable(kTree);
  EXPECT_EQ(OrderFileText(),
            "# Qelvo order file 1\nb.mp3\nA/\nA/a2.mp3\nA/Sub/\nA/Sub/s.mp3\nA/a1.mp3\nc.txt\na.mp3\n# end\n");
}

TEST(OrderFile, WrittenTextReadsBackToTheSameOrder) {
  FillTable(kTree);
  const std::string text = OrderFileText();
  Paths paths;
  int32_t badLine = -1;
  ASSERT_EQ(ReadOrderFile(text, &paths, &badLine), OrderFileState::Read);
  EXPECT_EQ(badLine, 0);
  ASSERT_EQ(paths.size(), 8u);
  EXPECT_EQ(paths[1], u"A/");
  const std::vector<TableRow> before = ReadTable();
  Paths unmatched;
  // ApplyOrderPaths takes an entry's index here and writes back where that entry stands
  // afterwards. The order does not change in this test, so Sub must still be 4.
  int32_t keep = 4;
  ApplyOrderPaths(paths, &unmatched, &keep);
  EXPECT_TRUE(unmatched.empty());
  EXPECT_EQ(keep, 4);
  EXPECT_EQ(CheckTableInvariants(), "");
  const std::vector<TableRow> after = ReadTable();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].name, before[i].name) << i;
    EXPECT_EQ(after[i].parent, before[i].parent) << i;
  }
}

TEST(OrderFile, NamedFirstUnnamedAfterInPresentOrderCaseIgnored) {
  FillTable(kTree);
  const std::vector<std::u16string> before = SortedEntryPaths();
  Paths unmatched;
  int32_t keep = 4;  // A/Sub
  // The root: a.mp3 then A; b.mp3 and c.txt unnamed. A: a1 then Sub; a2 unnamed.
  ApplyOrderPaths({u"A.MP3", u"a/A1.mp3", u"a/sub/", u"missing.mp3", u"A/Sub/none/", u"A/", u"b.mp3/"}, &unmatched,
                  &keep);
  // Paths that reach nothing come back in the order given. b.mp3 exists but is a file, and the
  // closing slash asks for a folder, so it counts as unmatched and b.mp3 keeps its place among the
  // unnamed.
  EXPECT_EQ(unmatched, (Paths{u"missing.mp3", u"A/Sub/none/", u"b.mp3/"}));
  EXPECT_EQ(TableOrder(), (Paths{u"/r", u"a.mp3", u"A", u"a1.mp3", u"Sub", u"s.mp3", u"a2.mp3", u"b.mp3", u"c.txt"}));
  EXPECT_EQ(CheckTableInvariants(), "");
  EXPECT_EQ(SortedEntryPaths(), before) << "every entry once, none moved to another folder";
  EXPECT_EQ(std::u16string(EntryTable[keep]->name), u"Sub");
}

// A folder that no path reaches keeps its children, also when the folders
// named before it have taken its place in the table.
TEST(OrderFile, FoldersNoPathReachesKeepTheirChildren) {
  FillTable({{u"/r", 1, -1}, {u"M", 1, 0}, {u"G", 1, 1}, {u"g1", 0, 2}, {u"A", 1, 1}, {u"a1", 0, 4},
             {u"S", 1, 0}, {u"s1", 0, 6}, {u"s2", 0, 6}, {u"N", 1, 0}, {u"n1", 0, 9}, {u"n2", 0, 9},
             {u"y", 0, 0}, {u"x", 0, 0}});
  const std::vector<std::u16string> before = SortedEntryPaths();
  Paths unmatched;
  int32_t keep = 4;  // M/A
  // N and S with their subtrees take indexes 1 to 6, where M's subtree stood at 1 to 5. Looking up
  // the children of M, G or A by an old index after the move would find the wrong rows.
  ApplyOrderPaths({u"N/", u"S/", u"S/s2"}, &unmatched, &keep);
  EXPECT_TRUE(unmatched.empty());
  EXPECT_EQ(TableOrder(), (Paths{u"/r", u"N", u"n1", u"n2", u"S", u"s2", u"s1", u"M", u"G", u"g1", u"A", u"a1",
                                 u"y", u"x"}));
  EXPECT_EQ(CheckTableInvariants(), "");
  EXPECT_EQ(SortedEntryPaths(), before);
  // M/A goes from index 4 to 10: the seven rows of the root, N and S now come first, then M, G and
  // g1.
  EXPECT_EQ(std::u16string(EntryTable[keep]->name), u"A");
}

TEST(OrderFile, NamedTwiceTakesTheFirstPlace) {
  FillTable({{u"/r", 1, -1}, {u"x", 0, 0}, {u"y", 0, 0}, {u"z", 0, 0}});
  Paths unmatched;
  int32_t keep = 0;
  ApplyOrderPaths({u"z", u"y", u"z"}, &unmatched, &keep);
  EXPECT_TRUE(unmatched.empty());
  EXPECT_EQ(TableOrder(), (Paths{u"/r", u"z", u"y", u"x"}));
}

TEST(OrderFile, ReadingRefusesWhatIsNotWhole) {
  const struct {
    const char* name;
    std::string bytes;
    OrderFileState state;
    int32_t badLine;
    size_t paths;
  } cases[] = {
      {"whole, CR LF", "# Qelvo order file 1\r\nA/\r\nA/b.mp3\r\n# end\r\n", OrderFileState::Read, 0, 2},
      {"whole, byte-order mark, no last line feed", "\xEF\xBB\xBF# Qelvo order file 1\n\xE6\x9B\xB2.mp3\n# end",
       OrderFileState::Read, 0, 1},
      {"nothing but the heading and end", "# Qelvo order file 1\n# end\n", OrderFileState::Read, 0, 0},
      {"empty", "", OrderFileState::NotAnOrderFile, 0, 0},
      {"another heading", "# Qelvo order file 2\n# end\n", OrderFileState::NotAnOrderFile, 0, 0},
      {"a playlist", "#EXTM3U\na.mp3\n", OrderFileState::NotAnOrderFile, 0, 0},
      {"no end line", "# Qelvo order file 1\na.mp3\n", OrderFileState::Damaged, 3, 0},
      {"a line after the end", "# Qelvo order file 1\n# end\na.mp3\n", OrderFileState::Damaged, 3, 0},
      {"an empty line", "# Qelvo order file 1\na.mp3\n\n# end\n", OrderFileState::Damaged, 3, 0},
      {"not UTF-8", "# Qelvo order file 1\n\x8B\xC8.mp3\n# end\n", OrderFileState::Damaged, 2, 0},
      {"a control character", "# Qelvo order file 1\na\tb.mp3\n# end\n", OrderFileState::Damaged, 2, 0},
      {"absolute", "# Qelvo order file 1\n/a.mp3\n# end\n", OrderFileState::Damaged, 2, 0},
      {"an empty name", "# Qelvo order file 1\nA//b.mp3\n# end\n", OrderFileState::Damaged, 2, 0},
      {"dot", "# Qelvo order file 1\n./b.mp3\n# end\n", OrderFileState::Damaged, 2, 0},
      {"dot dot", "# Qelvo order file 1\nA/../b.mp3\n# end\n", OrderFileState::Damaged, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is not empty beforehand, so the counts also show that old paths are dropped, on
    // success (2, not 3, in the first case) as well as on refusal.
    Paths paths = {u"left from before"};
    int32_t badLine = -1;
    EXPECT_EQ(ReadOrderFile(c.bytes, &paths, &badLine), c.state);
    EXPECT_EQ(badLine, c.badLine);
    EXPECT_EQ(paths.size(), c.paths);
  }
}

TEST(PlaylistText, PlayOrderIsDepthFirstAudioOnly) {
  FillTable(kTree);
  // The result is table indexes, and the second argument says whether subfolders are included.
  // s.mp3 (5) comes between a2.mp3 (3) and a1.mp3 (6) because Sub stands between them in A.
  EXPECT_EQ(PlayOrderFiles(0, 1), (std::vector<int32_t>{1, 3, 5, 6, 8}));
  EXPECT_EQ(PlayOrderFiles(0, 0), (std::vector<int32_t>{1, 8}));
  EXPECT_EQ(PlayOrderFiles(2, 0), (std::vector<int32_t>{3, 6}));
  const PlaylistOptions plain{kPlaylistM3u8, kSeparatorBackslash, 0, 0};
  EXPECT_EQ(PlaylistContents(0, PlayOrderFiles(0, 1), plain).bytes,
            "b.mp3\r\nA\\a2.mp3\r\nA\\Sub\\s.mp3\r\nA\\a1.mp3\r\na.mp3\r\n");
  // Relative to the playlist's own folder.
  EXPECT_EQ(PlaylistContents(2, PlayOrderFiles(2, 1), plain).bytes, "a2.mp3\r\nSub\\s.mp3\r\na1.mp3\r\n");
}

// What a Mac leaves is no track: an AppleDouble file beside the music, and
// the music inside a Mac's root folder.
TEST(PlaylistText, MacLeftoversAreNoTracks) {
  FillTable({{u"/r", 1, -1}, {u"._a.mp3", 0, 0}, {u"a.mp3", 0, 0}, {u".Trashes", 1, 0}, {u"old.mp3", 0, 3}});
  // The rows above carry no such mark, so it is set afterwards. old.mp3 is not marked itself and
  // drops out because its folder is.
  EntryTable[1]->macLeftover = kAppleDoubleFile;
  EntryTable[3]->macLeftover = kMacRootFolder;
  EXPECT_EQ(PlayOrderFiles(0, 1), (std::vector<int32_t>{2}));
}

TEST(PlaylistText, CodePageLinesAndTheFileThatStopsThem) {
  FillTable({{u"/r", 1, -1}, {u"曲ソ.mp3", 0, 0}, {u"café.mp3", 0, 0}});
  const PlaylistOptions m3u{kPlaylistM3u, kSeparatorSlash, 0, 0};
  const PlaylistText first = PlaylistContents(0, {1}, m3u);
  EXPECT_EQ(first.unwritable, -1);
  // The second byte of ソ in code page 932 is 0x5C, the value of an ASCII backslash. It must come
  // through as it is, and not be taken for a path separator.
  EXPECT_EQ(first.bytes, "\x8B\xC8\x83\x5C.mp3\r\n");
  // unwritable is the table index of the file whose name the code page cannot hold, here 2 for
  // café.mp3, and not its position in the list passed in.
  EXPECT_EQ(PlaylistContents(0, {1, 2}, m3u).unwritable, 2);
  const PlaylistOptions m3u8{kPlaylistM3u8, kSeparatorSlash, 0, 0};
  EXPECT_EQ(PlaylistContents(0, {2}, m3u8).bytes, "caf\xC3\xA9.mp3\r\n");
}

TEST(PlaylistText, FileNames) {
  FillTable(kTree);
  char16_t name[kMaxPath];
  ASSERT_EQ(PlaylistFileName(0, 1, kPlaylistM3u8, name), 1);
  EXPECT_EQ(std::u16string(name), u"playlist.m3u8");
  ASSERT_EQ(PlaylistFileName(2, 0, kPlaylistM3u, name), 1);
  EXPECT_EQ(std::u16string(name), u"A.m3u");
}

TEST(WideToAnsi, CodePage932OrNothing) {
  char bytes[16];
  EXPECT_EQ(WideToAnsi(u"曲ソa", 3, bytes, sizeof bytes), 5);
  // The literal is split because a is a hex digit: joined up, it would be read as part of the
  // escape before it.
  EXPECT_EQ(std::string(bytes, 5), "\x8B\xC8\x83\x5C" "a");
  EXPECT_EQ(WideToAnsi(u"é", 1, bytes, sizeof bytes), 0) << "no best-fit stand-in";
  EXPECT_EQ(WideToAnsi(u"\U0001F600", 2, bytes, sizeof bytes), 0);
  // Two characters need four bytes. With room for three the call gives 0 and not the length of the
  // first character alone, so a cut text cannot pass for a whole one.
  EXPECT_EQ(WideToAnsi(u"曲曲", 2, bytes, 3), 0) << "does not fit";
  // Round trip through the reader.
  char16_t back[8];
  const int written = WideToAnsi(u"表示", 2, bytes, sizeof bytes);
  ASSERT_EQ(written, 4);
  ASSERT_EQ(AnsiToWide(bytes, written, back, 8), 2);
  EXPECT_EQ(std::u16string(back, 2), u"表示");
}

TEST(TitleText, EncodingsOfAFrame) {
  const struct {
    const char* name;
    // The first byte is the encoding, the rest the text. Lengths are given by hand because a plain
    // literal would end at the first null byte. The little-endian case has 9: 1 for the encoding,
    // 2 for the byte-order mark and three 2-byte characters, the last a null.
    std::string data;
    std::u16string title;
  } cases[] = {
      {"ISO-8859-1 as the code page", std::string("\0Song", 5), u"Song"},
      {"code page 932 bytes", std::string("\0\x8B\xC8", 3), u"曲"},
      {"UTF-16 with BOM, little-endian", std::string("\1\xFF\xFEO\0k\0\0\0", 9), u"Ok"},
      {"UTF-16 big-endian", std::string("\2\0O\0k", 5), u"Ok"},
      {"UTF-8, ends at the null", std::string("\3\xE6\x9B\xB2\0rest", 9), u"曲"},
      {"no text", std::string("\3", 1), u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t out[16];
    const auto* data = reinterpret_cast<const uint8_t*>(c.data.data());
    DecodeTitleText(data, data + c.data.size(), out, 16);
    EXPECT_EQ(std::u16string(out), c.title);
  }
}

}  // namespace

namespace {
// The title past a large picture frame, read from a real file; a tag
// without a title, and a file without a tag, give nothing.
TEST(TitleTag, FoundPastOtherFramesOfAFile) {
  using id3::operator+;
  const std::string folder = ::testing::TempDir();
  const std::string path = folder + "/title_test.mp3";
  // With 300,000 bytes of picture ahead of it, the title lies out of reach of a read that takes
  // only the first part of the file.
  const id3::Bytes picture = id3::Frame(3, "APIC", id3::Fill(300000, 0x11));
  const id3::Bytes title = id3::Frame(3, "TIT2", id3::Bytes{3} + id3::Text("\xE6\x9B\xB2 one"));
  const struct {
    const char* name;
    id3::Bytes bytes;
    std::u16string title;
  } cases[] = {
      {"v2.3 past a picture", id3::Tag(3, 0, picture + title) + id3::Fill(100, 0x55), u"曲 one"},
      {"v2.4 with a data length indicator",
       id3::Tag(4, 0, id3::FrameV24("TIT2", id3::Bytes{0} + id3::Text("Four"), 0x01)), u"Four"},
      {"v2.2", id3::Tag(2, 0, id3::Frame(2, "TT2", id3::Bytes{0} + id3::Text("Two"))), u"Two"},
      {"no title frame", id3::Tag(3, 0, picture), u""},
      {"no tag", id3::Fill(500, 0x55), u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block closes the stream, which writes out what it still buffers, before
      // ReadTitleTag opens the path. Opening also empties the file left by the case before.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    char16_t found[64];
    EXPECT_EQ(ReadTitleTag(DecodeName(path).c_str(), found, 64), c.title.empty() ? 0 : 1);
    // found starts uninitialised, so this holds only if ReadTitleTag writes an empty string when
    // it returns 0.
    EXPECT_EQ(std::u16string(found), c.title);
  }
  std::remove(path.c_str());
}

// A title with a line break in it stays on its #EXTINF line.
TEST(TitleTag, OnOneLineInAPlaylist) {
  using id3::operator+;
  const std::string folder = ::testing::TempDir() + "/title_line";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/t.mp3";
  {
    const id3::Bytes tag = id3::Tag(3, 0, id3::Frame(3, "TIT2", id3::Bytes{3} + id3::Text("Line\r\nbreak")));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tag.data()), static_cast<std::streamsize>(tag.size()));
  }
  // The root row holds the real folder's path, since the title is read from the file on disk that
  // the table's names lead to.
  FillTable({{DecodeName(folder), 1, -1}, {u"t.mp3", 0, 0}});
  const PlaylistOptions extinf{kPlaylistM3u8, kSeparatorSlash, 1, 0};
  // CR and LF each become one space, hence two between the words; the line breaks that remain are
  // the playlist's own.
  EXPECT_EQ(PlaylistContents(0, {1}, extinf).bytes, "#EXTM3U\r\n#EXTINF:-1,Line  break\r\nt.mp3\r\n");
  std::remove(path.c_str());
  ::rmdir(folder.c_str());
}
}  // namespace
