// The order written out and read back in, on real exFAT and FAT32 drives
// through qelvo-script: playlists of the play order (commands 135), the
// order file (136, 137) and file times in play order after a save. Orders
// on disk are read back from the unmounted image by a reader that is not
// ours; files and times from a fresh mount.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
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
using id3::operator+;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// An MP3 file whose ID3v2.3 tag holds the title (ISO-8859-1), then some audio.
std::string Mp3Titled(const std::string& title) {
  const id3::Bytes tag = id3::Tag(3, 0, id3::Frame(3, "TIT2", id3::Bytes{0} + id3::Text(title)));
  return std::string(tag.begin(), tag.end()) + std::string(200, '\x55');
}

// The lines of a text, CR LF or LF ended.
Names Lines(const std::string& text) {
  Names lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

Names Joined(std::initializer_list<Names> parts) {
  Names all;
  for (const Names& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The first column of every row the last "rows" printed.
Names RowNames(const ScriptResult& run) {
  Names names;
  for (const ListRow& row : listRows(run)) names.push_back(row.col0);
  return names;
}

class OrderOutBase : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_IMAGES();
  }

  void Make(const std::vector<FillEntry>& entries, FsKind kind) {
    image_.emplace(FatImage::make(kind));
    image_->mount();
    image_->fill(entries);
    image_->unmount();
  }

  // Mounted, the script run after the load of the root, unmounted; fsck clean.
  ScriptResult Run(const std::string& script) {
    image_->mount();
    const std::string root = image_->mountPoint().string();
    ScriptResult run = runScript("launch " + root + "\nwait\n" + script);
    image_->unmount();
    EXPECT_EQ(run.exitCode(), 0) << run.describe();
    const CheckResult check = image_->check();
    EXPECT_TRUE(check.clean) << check.output;
    return run;
  }

  // A file's bytes from a fresh mount.
  std::string FileOnDrive(const std::string& path) {
    image_->mount();
    const std::string bytes = ReadBytes(image_->mountPoint() / path);
    const bool exists = fs::exists(image_->mountPoint() / path);
    image_->unmount();
    EXPECT_TRUE(exists) << path;
    return bytes;
  }

  std::optional<FatImage> image_;
};

class OrderOutTest : public OrderOutBase, public ::testing::WithParamInterface<FsKind> {};

// Eight files, so that a random order equals the first one by chance once
// in 40,320 runs.
const Names kDiscFiles = {"5.mp3", "2.mp3", "8.mp3", "1.mp3", "7.mp3", "3.mp3", "6.mp3", "4.mp3"};

std::vector<FillEntry> AsciiTree() {
  std::vector<FillEntry> fill = {{"b.mp3", Mp3Titled("Song B")}, {"a.mp3"}, {"notes.txt"}, {"Disc/"}};
  for (const std::string& name : kDiscFiles) fill.push_back({"Disc/" + name});
  fill.push_back({"Disc/cover.jpg"});
  fill.push_back({"Live/"});
  fill.push_back({"Live/z.flac"});
  fill.push_back({"Live/y.ogg"});
  return fill;
}

// The lines after moves and sorts follow the table: root files first (the
// folders come after them on disk), then each folder depth-first; only
// audio files; titles from the tag, else the name.
TEST_P(OrderOutTest, PlaylistFollowsTheTableAfterMovesAndSorts) {
  Make(AsciiTree(), GetParam());
  // a.mp3 up above b.mp3; Disc sorted by name; Live's two exchanged; Live above Disc.
  const ScriptResult run = Run(
      "select .\npick 1\ncommand 106\nselect Disc\ncommand 108\nwait\nselect Live\npick 1\ncommand 106\n"
      "select .\npick 4\ncommand 106\nrows\nanswer ok\ncommand 135\nwait\nstatus\n");
  EXPECT_EQ(RowNames(run), (Names{"a.mp3", "b.mp3", "notes.txt", "< Live >", "< Disc >"})) << run.describe();
  EXPECT_EQ(statusText(run, 0).value_or(""), "プレイリストを 1 個書き出しました（12 曲）") << run.describe();
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  const Names expected = {"#EXTM3U",
                          "#EXTINF:-1,a",
                          "a.mp3",
                          "#EXTINF:-1,Song B",
                          "b.mp3",
                          "#EXTINF:-1,y",
                          "Live/y.ogg",
                          "#EXTINF:-1,z",
                          "Live/z.flac",
                          "#EXTINF:-1,1", "Disc/1.mp3", "#EXTINF:-1,2", "Disc/2.mp3", "#EXTINF:-1,3", "Disc/3.mp3",
                          "#EXTINF:-1,4", "Disc/4.mp3", "#EXTINF:-1,5", "Disc/5.mp3", "#EXTINF:-1,6", "Disc/6.mp3",
                          "#EXTINF:-1,7", "Disc/7.mp3", "#EXTINF:-1,8", "Disc/8.mp3"};
  const std::string bytes = FileOnDrive("playlist.m3u8");
  EXPECT_EQ(Lines(bytes), expected);
  EXPECT_NE(bytes.find("a.mp3\r\n"), std::string::npos) << "lines end in CR LF";
  // The edits are still unsaved: the disk keeps its order.
  EXPECT_EQ(image_->readOrder().at("/Disc/"), Joined({kDiscFiles, {"cover.jpg"}}));
}

struct FormatCase {
  const char* name;
  const char* options;  // set lines
  const char* playlist; // the file written at the root
  Names lines;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) { return os << c.name; }

const FormatCase kFormatCases[] = {
    {"m3u8_plain_backslash", "set playlist-extinf off\nset playlist-separator backslash\n", "playlist.m3u8",
     {"a.mp3", "b.mp3", "Disc\\5.mp3", "Disc\\2.mp3", "Disc\\8.mp3", "Disc\\1.mp3", "Disc\\7.mp3", "Disc\\3.mp3",
      "Disc\\6.mp3", "Disc\\4.mp3", "Live\\z.flac", "Live\\y.ogg"}},
    {"m3u_extinf_slash", "set playlist-format m3u\n", "playlist.m3u",
     {"#EXTM3U", "#EXTINF:-1,a", "a.mp3", "#EXTINF:-1,Song B", "b.mp3", "#EXTINF:-1,5", "Disc/5.mp3",
      "#EXTINF:-1,2", "Disc/2.mp3", "#EXTINF:-1,8", "Disc/8.mp3", "#EXTINF:-1,1", "Disc/1.mp3", "#EXTINF:-1,7",
      "Disc/7.mp3", "#EXTINF:-1,3", "Disc/3.mp3", "#EXTINF:-1,6", "Disc/6.mp3", "#EXTINF:-1,4", "Disc/4.mp3",
      "#EXTINF:-1,z", "Live/z.flac", "#EXTINF:-1,y", "Live/y.ogg"}},
};

class PlaylistFormatTest : public OrderOutBase, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PlaylistFormatTest, EachFormatAsChosen) {
  const FormatCase& c = GetParam();
  std::vector<FillEntry> fill = {{"a.mp3"}, {"b.mp3", Mp3Titled("Song B")}, {"Disc/"}};
  for (const std::string& name : kDiscFiles) fill.push_back({"Disc/" + name});
  fill.insert(fill.end(), {{"Live/"}, {"Live/z.flac"}, {"Live/y.ogg"}});
  Make(fill, FsKind::exfat);
  const ScriptResult run = Run(std::string(c.options) + "answer ok\ncommand 135\nwait\n");
  ASSERT_TRUE(run.records("message").empty()) << run.describe();
  EXPECT_EQ(Lines(FileOnDrive(c.playlist)), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Formats, PlaylistFormatTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One playlist per folder lists the folder's own files; each is read back by
// the program's own playlist sort: a folder shuffled by the random sort and
// sorted by its playlist gives the written order, on disk after a save.
TEST_P(OrderOutTest, PerFolderPlaylistsSortAShuffledFolderBack) {
  Make(AsciiTree(), GetParam());
  const ScriptResult written = Run(
      "set playlist-per-folder on\nset playlist-extinf off\nselect Disc\npick 7\ncommand 106\ncommand 106\n"
      "answer ok\ncommand 135\nwait\nstatus\n");
  EXPECT_EQ(statusText(written, 0).value_or(""), "プレイリストを 3 個書き出しました（12 曲）") << written.describe();
  const Names discOrder = {"5.mp3", "2.mp3", "8.mp3", "1.mp3", "7.mp3", "4.mp3", "3.mp3", "6.mp3"};
  Names lines;
  for (const std::string& name : discOrder) lines.push_back(name);
  EXPECT_EQ(Lines(FileOnDrive("Disc/Disc.m3u8")), lines);
  EXPECT_EQ(Lines(FileOnDrive("Live/Live.m3u8")), (Names{"z.flac", "y.ogg"}));

  // Shuffled on disk first, so that the sort by playlist has work to do.
  const ScriptResult shuffled = Run("select Disc\ncommand 126\nwait\ncommand 101\nwait\n");
  const Names afterShuffle = image_->readOrder().at("/Disc/");
  ASSERT_NE(Names(afterShuffle.begin(), afterShuffle.begin() + 8), discOrder) << shuffled.describe();
  const ScriptResult sorted = Run("select Disc\ncommand 129\nwait\ncommand 101\nwait\nstatus\n");
  EXPECT_TRUE(sorted.records("message").empty()) << sorted.describe();
  const Names onDisk = image_->readOrder().at("/Disc/");
  ASSERT_GE(onDisk.size(), 8u);
  EXPECT_EQ(Names(onDisk.begin(), onDisk.begin() + 8), discOrder);
}

// An existing playlist is replaced only after a question: no keeps it
// byte for byte, yes writes the new one.
TEST_P(OrderOutTest, ExistingPlaylistReplacedOnlyAfterYes) {
  Make({{"b.mp3"}, {"a.mp3"}, {"playlist.m3u8", "old list\r\n"}}, GetParam());
  const ScriptResult refused = Run("answer ok\nanswer no\ncommand 135\nwait\n");
  const std::vector<Record> asked = refused.records("message");
  ASSERT_EQ(asked.size(), 1u) << refused.describe();
  EXPECT_EQ(asked[0][1], "question");
  EXPECT_NE(asked[0][2].find("playlist.m3u8 は既にあります"), std::string::npos) << asked[0][2];
  EXPECT_EQ(FileOnDrive("playlist.m3u8"), "old list\r\n");
  const ScriptResult replaced = Run("set playlist-extinf off\nanswer ok\nanswer yes\ncommand 135\nwait\n");
  EXPECT_EQ(replaced.records("message").size(), 1u) << replaced.describe();
  EXPECT_EQ(FileOnDrive("playlist.m3u8"), "b.mp3\r\na.mp3\r\n");
  image_->mount();
  // Nothing of the replacement is left beside it.
  EXPECT_FALSE(fs::exists(image_->mountPoint() / "playlist.m3u8.qelvo-new"));
  image_->unmount();
}

// The order file: written, the tree shuffled on disk by the random sorts,
// read back, saved: every folder on disk in the written order.
TEST_P(OrderOutTest, OrderFileRestoresAShuffledTree) {
  Make(AsciiTree(), GetParam());
  const fs::path orderFile = image_->folder() / "order.txt";
  const ScriptResult exported = Run("select Disc\ncommand 108\nwait\nselect .\npick 0\ncommand 107\n"
                                    "choose " + orderFile.string() + "\ncommand 136\nstatus\ncommand 101\nwait\nstatus\n");
  EXPECT_EQ(statusText(exported, 0).value_or("").rfind("保存しました", 0), 0u) << exported.describe();
  const DiskOrder written = image_->readOrder();
  const Names text = Lines(ReadBytes(orderFile));
  ASSERT_FALSE(text.empty()) << exported.describe();
  EXPECT_EQ(text.front(), "# Qelvo order file 1");
  EXPECT_EQ(text.back(), "# end");
  EXPECT_NE(std::find(text.begin(), text.end(), "Disc/"), text.end());
  EXPECT_NE(std::find(text.begin(), text.end(), "Disc/1.mp3"), text.end());

  Run("select .\ncommand 128\nwait\ncommand 101\nwait\n");
  ASSERT_NE(image_->readOrder(), written) << "the random sorts changed the order";
  const ScriptResult imported =
      Run("choose " + orderFile.string() + "\ncommand 137\ntitle\nstatus\ncommand 101\nwait\n");
  EXPECT_TRUE(imported.records("message").empty()) << imported.describe();
  EXPECT_EQ(imported.records("title").at(0).at(1), "*Qelvo") << "an import is an unsaved edit";
  EXPECT_EQ(image_->readOrder(), written);
}

// Entries the file does not name stay after the named ones in their
// present order; lines that name nothing are named in a warning; case is
// ignored as FAT ignores it.
TEST_P(OrderOutTest, UnnamedEntriesFollowAndUnmatchedLinesAreNamed) {
  Make({{"F/"}, {"F/c.mp3"}, {"F/a.mp3"}, {"F/new2.mp3"}, {"F/b.mp3"}, {"F/new1.mp3"}}, GetParam());
  const fs::path orderFile = image_->folder() / "partial.txt";
  WriteBytes(orderFile, "# Qelvo order file 1\nf/\nF/B.MP3\nF/gone.mp3\nF/a.mp3\nF/c.mp3\nElsewhere/\n# end\n");
  const ScriptResult run = Run("choose " + orderFile.string() + "\ncommand 137\nselect F\nrows\ncommand 101\nwait\n");
  const std::vector<Record> messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][1], "warning");
  EXPECT_EQ(messages[0][2], "並び順のファイルの 2 行はどの項目とも合いませんでした:\\nF/gone.mp3\\nElsewhere/");
  EXPECT_EQ(RowNames(run), (Names{"b.mp3", "a.mp3", "c.mp3", "new2.mp3", "new1.mp3"}));
  EXPECT_EQ(image_->readOrder().at("/F/"), (Names{"b.mp3", "a.mp3", "c.mp3", "new2.mp3", "new1.mp3"}));
}

struct DamagedCase {
  const char* name;
  std::string bytes;
  const char* message;  // the text shown, after the file's path
};

std::ostream& operator<<(std::ostream& os, const DamagedCase& c) { return os << c.name; }

const DamagedCase kDamagedCases[] = {
    {"a_playlist", "#EXTM3U\r\nb.mp3\r\n", " は並び順のファイルではありません"},
    {"empty", "", " は並び順のファイルではありません"},
    {"cut_off_before_its_end", "# Qelvo order file 1\nb.mp3\na.m", " は壊れています（4 行目）"},
    {"not_utf8", "# Qelvo order file 1\n\x82\xA0.mp3\n# end\n", " は壊れています（2 行目）"},
    {"dot_dot", "# Qelvo order file 1\n../b.mp3\n# end\n", " は壊れています（2 行目）"},
    {"lines_after_the_end", "# Qelvo order file 1\na.mp3\n# end\nb.mp3\n", " は壊れています（4 行目）"},
};

class DamagedOrderFileTest : public OrderOutBase, public ::testing::WithParamInterface<DamagedCase> {};

// Refused with a message; the table and its title are as they were.
TEST_P(DamagedOrderFileTest, RefusedAndNothingChanges) {
  const DamagedCase& c = GetParam();
  Make({{"b.mp3"}, {"a.mp3"}}, FsKind::exfat);
  const fs::path orderFile = image_->folder() / "bad.txt";
  WriteBytes(orderFile, c.bytes);
  const ScriptResult run = Run("choose " + orderFile.string() + "\ncommand 137\ntitle\nrows\n");
  const std::vector<Record> messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][1], "warning");
  EXPECT_EQ(messages[0][2], orderFile.string() + c.message + "　並び順は変わっていません　");
  EXPECT_EQ(run.records("title").at(0).at(1), "Qelvo");
  EXPECT_EQ(RowNames(run), (Names{"b.mp3", "a.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedOrderFileTest, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Times in play order: after a quick save (and a complete one), the audio
// files' times ascend 2 s apart in play order from the earliest one, read
// from a fresh mount; off by default, the times stay.
TEST_P(OrderOutTest, TimesInPlayOrderAfterASave) {
  Make({{"F/"}, {"F/c.mp3"}, {"F/a.mp3"}, {"F/b.mp3"}, {"F/cover.jpg"}, {"F/Sub/"}, {"F/Sub/d.mp3"}}, GetParam());
  const int64_t base = 1'600'000'000;  // 2020-09-13, an even second
  const std::vector<std::pair<std::string, int64_t>> before = {
      {"F/c.mp3", base + 100}, {"F/a.mp3", base + 40}, {"F/b.mp3", base + 8}, {"F/cover.jpg", base},
      {"F/Sub/d.mp3", base + 60}};
  image_->mount();
  for (const auto& [path, time] : before) {
    const fs::path full = image_->mountPoint() / path;
    struct timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, full.c_str(), times, 0), 0) << path;
  }
  image_->unmount();
  auto timesOnDisk = [&] {
    std::map<std::string, int64_t> times;
    image_->mount();
    for (const auto& entry : before) {
      struct stat info {};
      EXPECT_EQ(stat((image_->mountPoint() / entry.first).c_str(), &info), 0);
      times[entry.first] = info.st_mtim.tv_sec;
    }
    image_->unmount();
    return times;
  };
  Run("select F\ncommand 108\nwait\ncommand 101\nwait\n");
  EXPECT_EQ(timesOnDisk().at("F/c.mp3"), base + 100) << "off by default";
  const ScriptResult run = Run("set times-in-order on\nselect F\ncommand 108\nwait\ncommand 101\nwait\nstatus\n");
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  std::map<std::string, int64_t> after = timesOnDisk();
  // F's files first (by name: a, b, c), then its subfolder; from the earliest audio time, base + 8.
  EXPECT_EQ(after.at("F/a.mp3"), base + 8);
  EXPECT_EQ(after.at("F/b.mp3"), base + 10);
  EXPECT_EQ(after.at("F/c.mp3"), base + 12);
  EXPECT_EQ(after.at("F/Sub/d.mp3"), base + 14);
  EXPECT_EQ(after.at("F/cover.jpg"), base) << "only audio files take a place in play order";
  // A complete save sets them too, in the order it wrote: c before a now.
  FatImage temp = FatImage::makeExfat();
  temp.mount();
  const ScriptResult complete = Run("set times-in-order on\nselect F\npick 2\ncommand 106\ncommand 106\n"
                                    "select .\nchoose " + temp.mountPoint().string() + "\ncommand 103\nwait\nstatus\n");
  temp.unmount();
  EXPECT_EQ(complete.records("chosen").size(), 1u) << "the complete save went ahead\n" << complete.describe();
  after = timesOnDisk();
  EXPECT_EQ(after.at("F/c.mp3"), base + 8) << complete.describe();
  EXPECT_EQ(after.at("F/a.mp3"), base + 10);
  EXPECT_EQ(after.at("F/b.mp3"), base + 12);
  EXPECT_EQ(after.at("F/Sub/d.mp3"), base + 14);
}

INSTANTIATE_TEST_SUITE_P(Drives, OrderOutTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const auto& info) { return std::string(fsName(info.param)); });

// Japanese names (exFAT): .m3u in code page 932 holds them, trail bytes of
// 0x5C ("ソ", "表") included, and the program's own playlist sort reads it
// back; a name the code page lacks refuses the .m3u with a message naming
// the file, and nothing is written.
class JapanesePlaylistTest : public OrderOutBase {};

TEST_F(JapanesePlaylistTest, CodePage932RoundTrip) {
  Make({{"日本語/"}, {"日本語/曲二.mp3"}, {"日本語/ソ表.mp3"}, {"日本語/曲一.mp3"}, {"日本語/b.mp3"}}, FsKind::exfat);
  const ScriptResult written = Run("set playlist-format m3u\nset playlist-separator backslash\n"
                                   "set playlist-per-folder on\nselect 日本語\ncommand 108\nwait\nrows\n"
                                   "answer ok\ncommand 135\nwait\n");
  ASSERT_TRUE(written.records("message").empty()) << written.describe();
  const Names shown = RowNames(written);
  ASSERT_EQ(shown.size(), 4u);
  std::string expected = "#EXTM3U\r\n";
  auto cp932 = [](const std::string& name) {
    if (name == "曲二.mp3") return std::string("\x8B\xC8\x93\xF1.mp3");
    if (name == "曲一.mp3") return std::string("\x8B\xC8\x88\xEA.mp3");
    if (name == "ソ表.mp3") return std::string("\x83\x5C\x95\x5C.mp3");
    return name;
  };
  for (const std::string& name : shown) {
    const std::string stem = cp932(name).substr(0, cp932(name).size() - 4);
    expected += "#EXTINF:-1," + stem + "\r\n\x93\xFA\x96\x7B\x8C\xEA\\" + cp932(name) + "\r\n";
  }
  EXPECT_EQ(FileOnDrive("playlist.m3u"), expected);
  // The folder's own playlist, shuffled and sorted by it again.
  const ScriptResult sorted =
      Run("select 日本語\ncommand 126\nwait\ncommand 129\nwait\nrows\n");
  EXPECT_TRUE(sorted.records("message").empty()) << sorted.describe();
  Names back = RowNames(sorted);
  back.resize(std::min<size_t>(back.size(), 4));
  EXPECT_EQ(back, shown);
}

TEST_F(JapanesePlaylistTest, NameOutsideTheCodePageRefusesM3u) {
  Make({{"a.mp3"}, {"café.mp3"}}, FsKind::exfat);
  const ScriptResult run = Run("set playlist-format m3u\nanswer ok\ncommand 135\nwait\n");
  const std::vector<Record> messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][1], "warning");
  EXPECT_NE(messages[0][2].find("/café.mp3 の名前は ANSI コードページ（.m3u）では書けません"), std::string::npos)
      << messages[0][2];
  image_->mount();
  EXPECT_FALSE(fs::exists(image_->mountPoint() / "playlist.m3u"));
  image_->unmount();
  // UTF-8 holds it.
  Run("answer ok\ncommand 135\nwait\n");
  EXPECT_EQ(Lines(FileOnDrive("playlist.m3u8")), (Names{"#EXTM3U", "#EXTINF:-1,a", "a.mp3", "#EXTINF:-1,café", "café.mp3"}));
}

}  // namespace
}  // namespace qelvo::test

namespace qelvo::test {
namespace {
// A folder's playlist whose path would pass the path limit stops the
// writing before anything is written, and the message names the folder.
TEST(PlaylistPathTest, APathTooLongIsNamedAndNothingIsWritten) {
  char dir[] = "/tmp/qelvo-long-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The folder's own path fits; its playlist's (its name again, and ".m3u8") does not.
  std::string folder = dir;
  while (folder.size() < 3600) folder += "/" + std::string(200, 'f');
  folder += "/" + std::string(250, 'g');
  fs::create_directories(folder);
  WriteBytes(folder + "/a.mp3", "x");
  const ScriptResult run = runScript(std::string("launch ") + dir + "\nwait\nset playlist-per-folder on\nanswer ok\ncommand 135\nwait\n");
  const std::vector<Record> messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][1], "error");
  EXPECT_EQ(messages[0][2], folder + " を書き込めませんでした（パスが長すぎます）　");
  EXPECT_FALSE(fs::exists(std::string(dir) + "/playlist.m3u8")) << "nothing written, the top playlist neither";
  fs::remove_all(dir);
}
}  // namespace
}  // namespace qelvo::test
