// The names a playlist gives for the files of its folder.
#include "ops/playlist_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::u16string>;

TEST(PlaylistNames, LinesNameTheFolderFiles) {
  const struct {
    const char* name;
    std::string bytes;
    // With 0 the bytes decide: those that decode as UTF-8 are read so, and the others as code page
    // 932. With 1 they are read as UTF-8 regardless, and a byte that does not decode becomes
    // 0xDC00 plus its value, so 8B gives U+DC8B.
    int32_t utf8;
    // In the order of the lines, not sorted: b.mp3 stays ahead of a.mp3.
    Names names;
  } cases[] = {
      {"extended playlist, CRLF", "#EXTM3U\r\n#EXTINF:215,Artist - One\r\n01 One.mp3\r\n#EXTINF:180,Two\r\n02 Two.mp3\r\n",
       0, {u"01 One.mp3", u"02 Two.mp3"}},
      {"blank lines, trailing blanks, no final line feed", "\n  \nb.mp3  \n\na.mp3", 0, {u"b.mp3", u"a.mp3"}},
      {"both separators, a leading ./", ".\\c.mp3\n./a.mp3\n", 0, {u"c.mp3", u"a.mp3"}},
      {"other folders give nothing", "Sub\\x.mp3\n../Other/y.mp3\nC:\\Music\\z.mp3\n/abs/w.mp3\nv.mp3\n", 0,
       {u"v.mp3"}},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF曲.mp3\n", 0, {u"曲.mp3"}},
      {"UTF-8 in an .m3u that decodes as UTF-8", "\xE6\x9B\xB2\xE4\xB8\x80.mp3\n", 0, {u"曲一.mp3"}},
      // 曲 is 8B C8 and ア is 83 41 in code page 932: not UTF-8.
      {"code page 932 in an .m3u", "\x8B\xC8\x83\x41.mp3\r\nb.mp3\r\n", 0, {u"曲ア.mp3", u"b.mp3"}},
      {"an .m3u8 is UTF-8 whatever it holds", "\x8B\xC8.mp3\nb.mp3\n", 1, {u"\xDC8B\xDCC8.mp3", u"b.mp3"}},
      {"nothing but comments", "#EXTM3U\n#EXTINF:1,x\n", 0, {}},
      {"empty", "", 0, {}},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace tells which case failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaylistNames(c.bytes, c.utf8), c.names);
  }
}

TEST(PlaylistNames, PlaylistFilesAreKnownByTheirExtension) {
  EXPECT_TRUE(IsPlaylistName(u"album.m3u"));
  EXPECT_TRUE(IsPlaylistName(u"ALBUM.M3U8"));
  // The extension alone, with no name before it, does not count.
  EXPECT_FALSE(IsPlaylistName(u".m3u"));
  // The extension has to end the name.
  EXPECT_FALSE(IsPlaylistName(u"album.m3u.txt"));
  EXPECT_FALSE(IsPlaylistName(u"album.pls"));
}

}  // namespace
