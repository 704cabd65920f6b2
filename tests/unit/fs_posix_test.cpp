#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/name_codec.h"

namespace {

const FileServices& fs = platformFileServices;

std::u16string U(const std::string& bytes) { return DecodeName(bytes); }

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 131 + seed) ^ (i >> 9));
  return bytes;
}

struct Entry {
  std::u16string name;
  uint32_t attributes;
};

std::vector<Entry> Enumerate(const std::string& folder) {
  std::vector<Entry> entries;
  FindData data;
  FindHandle handle = fs.FindFirst(U(folder + "/*.*").c_str(), &data);
  if (!handle) return entries;
  do entries.push_back({data.name, data.attributes});
  while (fs.FindNext(handle, &data));
  fs.FindClose(handle);
  return entries;
}

const Entry* Find(const std::vector<Entry>& entries, const std::u16string& name) {
  for (const Entry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

bool IsFolder(uint32_t attributes) {
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory);
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

std::string MakeTempFolder(const std::string& parent) {
  std::string templ = parent + "/qelvo-fs-XXXXXX";
  if (!mkdtemp(templ.data())) return "";
  return templ;
}

void RemoveTree(const std::string& path) {
  if (!path.empty()) nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

struct TreeRemover {
  std::string path;
  ~TreeRemover() { RemoveTree(path); }
};

class PosixFs : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("/tmp");
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override { RemoveTree(root); }
  std::string Path(const std::string& name) const { return root + "/" + name; }
  std::u16string WPath(const std::string& name) const { return U(Path(name)); }
  std::string root;
};

TEST_F(PosixFs, EnumerationIsReaddirOrderWithDotEntries) {
  for (int i = 0; i < 60; ++i) WriteBytes(Path("track" + std::to_string(i) + ".mp3"), "x");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(mkdir(Path("album" + std::to_string(i)).c_str(), 0777), 0);

  std::vector<std::u16string> bare;
  DIR* dir = opendir(root.c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent* e = readdir(dir)) bare.push_back(U(e->d_name));
  closedir(dir);

  std::vector<Entry> entries = Enumerate(root);
  std::vector<std::u16string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, bare);

  for (const Entry& e : entries) {
    bool folder = e.name == u"." || e.name == u".." || e.name.rfind(u"album", 0) == 0;
    EXPECT_EQ(IsFolder(e.attributes), folder) << EncodeName(e.name);
  }
  EXPECT_NE(Find(entries, u"."), nullptr);
  EXPECT_NE(Find(entries, u".."), nullptr);
}

TEST_F(PosixFs, FindFirstNeedsTheWholePattern) {
  WriteBytes(Path("a"), "x");
  struct Case {
    std::u16string pattern;
    bool opens;
  };
  const Case cases[] = {
      {U(root + "/*.*"), true},
      {U(root), false},
      {U(root + "/*"), false},
      {U(root + "/missing/*.*"), false},
      {U(Path("a") + "/*.*"), false},  // a file, not a folder
  };
  for (const Case& c : cases) {
    FindData data;
    FindHandle handle = fs.FindFirst(c.pattern.c_str(), &data);
    EXPECT_EQ(handle != nullptr, c.opens) << EncodeName(c.pattern);
    fs.FindClose(handle);
  }
  // An empty folder part is the root folder.
  std::vector<Entry> top = Enumerate("");
  EXPECT_NE(Find(top, u"tmp"), nullptr);
  EXPECT_NE(Find(top, u"."), nullptr);
}

TEST_F(PosixFs, LinksAreFilesAndNeverFollowed) {
  ASSERT_EQ(mkdir(Path("target").c_str(), 0777), 0);
  WriteBytes(Path("target/inside"), "keep");
  ASSERT_EQ(symlink("target", Path("toFolder").c_str()), 0);
  ASSERT_EQ(symlink("loop", Path("loop").c_str()), 0);
  ASSERT_EQ(symlink(".", Path("toSelf").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);

  std::vector<Entry> entries = Enumerate(root);
  for (const char* name : {"toFolder", "loop", "toSelf", "dangling"}) {
    SCOPED_TRACE(name);
    const Entry* e = Find(entries, U(name));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(IsFolder(e->attributes));
    uint32_t attributes = fs.GetAttributes(WPath(name).c_str());
    EXPECT_NE(attributes, kInvalidFileAttributes);
    EXPECT_FALSE(IsFolder(attributes));
    EXPECT_FALSE(fs.RemoveFolder(WPath(name).c_str()));
    EXPECT_TRUE(Exists(Path(name)));
  }
  EXPECT_TRUE(IsFolder(Find(entries, u"target")->attributes));

  for (const char* name : {"toFolder", "loop", "toSelf", "dangling"})
    EXPECT_TRUE(fs.DeleteOneFile(WPath(name).c_str())) << name;
  EXPECT_EQ(ReadBytes(Path("target/inside")), "keep");
  EXPECT_EQ(fs.GetAttributes(WPath("toFolder").c_str()), kInvalidFileAttributes);
}

TEST_F(PosixFs, UndecodableNamesRoundTrip) {
  const std::string names[] = {"bad\xFF\xC3(\xE6\x9B.mp3", "\xE6\x9B\xB2.mp3", "\x80"};
  for (const std::string& name : names) WriteBytes(Path(name), name);

  std::vector<Entry> entries = Enumerate(root);
  ASSERT_EQ(entries.size(), 2 + std::size(names));
  EXPECT_NE(Find(entries, u"\u66F2.mp3"), nullptr);
  for (const Entry& e : entries) {
    if (e.name == u"." || e.name == u"..") continue;
    std::string bytes = EncodeName(e.name);
    SCOPED_TRACE(bytes);
    EXPECT_NE(std::find(std::begin(names), std::end(names), bytes), std::end(names));
    std::u16string path = U(root) + u"/" + e.name;
    EXPECT_NE(fs.GetAttributes(path.c_str()), kInvalidFileAttributes);
    FileHandle file = fs.OpenRead(path.c_str());
    ASSERT_NE(file, nullptr);
    char buffer[64];
    uint32_t got = 0;
    EXPECT_TRUE(fs.ReadFile(file, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), bytes);
    fs.CloseFile(file);
    EXPECT_TRUE(fs.DeleteOneFile(path.c_str()));
    EXPECT_FALSE(Exists(Path(bytes)));
  }

  const std::string folder = "dir\xFE";
  EXPECT_TRUE(fs.CreateFolder(WPath(folder).c_str()));
  EXPECT_TRUE(Exists(Path(folder)));
}

TEST_F(PosixFs, FolderAndFileRemovalKeepTheirKinds) {
  ASSERT_EQ(mkdir(Path("full").c_str(), 0777), 0);
  WriteBytes(Path("full/song"), "x");
  ASSERT_EQ(mkdir(Path("empty").c_str(), 0777), 0);
  WriteBytes(Path("file"), "x");

  struct Case {
    const char* label;
    int (*op)(const char16_t*);
    const char* name;
    bool succeeds;
    bool existsAfter;
  };
  const Case cases[] = {
      {"create new", fs.CreateFolder, "new", true, true},
      {"create over folder", fs.CreateFolder, "full", false, true},
      {"create over file", fs.CreateFolder, "file", false, true},
      {"remove non-empty", fs.RemoveFolder, "full", false, true},
      {"remove a file", fs.RemoveFolder, "file", false, true},
      {"remove missing", fs.RemoveFolder, "missing", false, false},
      {"delete a folder", fs.DeleteOneFile, "empty", false, true},
      {"delete missing", fs.DeleteOneFile, "missing", false, false},
      {"remove empty", fs.RemoveFolder, "empty", true, false},
      {"delete a file", fs.DeleteOneFile, "file", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.op(WPath(c.name).c_str()) != 0, c.succeeds);
    EXPECT_EQ(Exists(Path(c.name)), c.existsAfter);
  }
  EXPECT_TRUE(IsFolder(fs.GetAttributes(WPath("new").c_str())));
  EXPECT_EQ(ReadBytes(Path("full/song")), "x");
}

TEST_F(PosixFs, MoveFileNeverReplaces) {
  struct Case {
    const char* label;
    const char* from;
    const char* to;
    bool succeeds;
  };
  const Case cases[] = {
      {"file to a new name", "a", "a2", true},
      {"onto a file", "b", "c", false},
      {"onto a folder", "b", "folder", false},
      {"folder to a new name", "folder", "folder2", true},
      {"folder onto a file", "folder2", "c", false},
      {"missing source", "missing", "d", false},
  };
  WriteBytes(Path("a"), "bytes of a");
  WriteBytes(Path("b"), "bytes of b");
  WriteBytes(Path("c"), "bytes of c");
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  WriteBytes(Path("folder/inside"), "inside");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::optional<std::string> fromBefore = ReadBytes(Path(c.from));
    std::optional<std::string> toBefore = ReadBytes(Path(c.to));
    EXPECT_EQ(fs.MoveOneFile(WPath(c.from).c_str(), WPath(c.to).c_str()) != 0, c.succeeds);
    if (c.succeeds) {
      EXPECT_FALSE(Exists(Path(c.from)));
      EXPECT_EQ(ReadBytes(Path(c.to)), fromBefore);
    } else {
      EXPECT_EQ(ReadBytes(Path(c.from)), fromBefore);
      EXPECT_EQ(ReadBytes(Path(c.to)), toBefore);
    }
  }
  EXPECT_EQ(ReadBytes(Path("folder2/inside")), "inside");
  EXPECT_TRUE(IsFolder(fs.GetAttributes(WPath("folder2").c_str())));
}

TEST_F(PosixFs, CopyFileKeepsBytesAndTimeAndNeverReplaces) {
  const std::string content = Pattern(700 * 1024 + 13, 5);
  WriteBytes(Path("source"), content);
  const struct timespec times[2] = {{981173106, 0}, {981173106, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("source").c_str(), times, 0), 0);

  ASSERT_TRUE(fs.CopyOneFile(WPath("source").c_str(), WPath("copy").c_str()));
  EXPECT_EQ(ReadBytes(Path("copy")), content);
  EXPECT_EQ(ReadBytes(Path("source")), content);
  struct stat info;
  ASSERT_EQ(stat(Path("copy").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(info.st_mtim.tv_nsec, times[1].tv_nsec);

  WriteBytes(Path("existing"), "old");
  EXPECT_FALSE(fs.CopyOneFile(WPath("source").c_str(), WPath("existing").c_str()));
  EXPECT_EQ(ReadBytes(Path("existing")), "old");

  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  EXPECT_FALSE(fs.CopyOneFile(WPath("folder").c_str(), WPath("folderCopy").c_str()));
  EXPECT_FALSE(Exists(Path("folderCopy")));
  EXPECT_FALSE(fs.CopyOneFile(WPath("missing").c_str(), WPath("missingCopy").c_str()));
  EXPECT_FALSE(Exists(Path("missingCopy")));
}

TEST_F(PosixFs, CopyFileRecreatesLinks) {
  ASSERT_EQ(symlink("some/where", Path("link").c_str()), 0);
  ASSERT_TRUE(fs.CopyOneFile(WPath("link").c_str(), WPath("linkCopy").c_str()));
  char target[64] = {};
  ASSERT_GT(readlink(Path("linkCopy").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "some/where");
  EXPECT_FALSE(fs.CopyOneFile(WPath("link").c_str(), WPath("linkCopy").c_str()));
}

TEST_F(PosixFs, MoveFileReplaceReplaces) {
  WriteBytes(Path("new"), "new bytes");
  WriteBytes(Path("old"), "old bytes, longer");
  EXPECT_TRUE(fs.MoveFileReplace(WPath("new").c_str(), WPath("old").c_str()));
  EXPECT_EQ(ReadBytes(Path("old")), "new bytes");
  EXPECT_FALSE(Exists(Path("new")));

  EXPECT_TRUE(fs.MoveFileReplace(WPath("old").c_str(), WPath("fresh").c_str()));
  EXPECT_EQ(ReadBytes(Path("fresh")), "new bytes");

  ASSERT_EQ(symlink("fresh", Path("link").c_str()), 0);
  EXPECT_TRUE(fs.MoveFileReplace(WPath("link").c_str(), WPath("movedLink").c_str()));
  EXPECT_EQ(ReadBytes(Path("movedLink")), "new bytes");
  EXPECT_FALSE(Exists(Path("link")));

  EXPECT_FALSE(fs.MoveFileReplace(WPath("missing").c_str(), WPath("fresh").c_str()));
  EXPECT_EQ(ReadBytes(Path("fresh")), "new bytes");
}

TEST_F(PosixFs, MovesAcrossFileSystems) {
  std::string other = MakeTempFolder("/dev/shm");
  if (other.empty()) GTEST_SKIP() << "no writable /dev/shm";
  struct stat here, there;
  TreeRemover cleanup{other};
  ASSERT_EQ(stat(root.c_str(), &here), 0);
  ASSERT_EQ(stat(other.c_str(), &there), 0);
  if (here.st_dev == there.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system as /tmp";

  const std::string content = Pattern(300 * 1024 + 1, 9);
  WriteBytes(Path("song"), content);
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("song").c_str(), times, 0), 0);
  WriteBytes(other + "/song", "old");
  ASSERT_EQ(symlink("song", Path("link").c_str()), 0);

  EXPECT_FALSE(fs.SameDrive(U(root).c_str(), U(other).c_str()));
  EXPECT_FALSE(fs.MoveOneFile(WPath("song").c_str(), U(other + "/moved").c_str()));
  EXPECT_FALSE(Exists(other + "/moved"));
  EXPECT_EQ(ReadBytes(Path("song")), content);

  EXPECT_TRUE(fs.MoveFileReplace(WPath("song").c_str(), U(other + "/song").c_str()));
  EXPECT_EQ(ReadBytes(other + "/song"), content);
  EXPECT_FALSE(Exists(Path("song")));
  struct stat info;
  ASSERT_EQ(stat((other + "/song").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, times[1].tv_sec);

  EXPECT_TRUE(fs.MoveFileReplace(WPath("link").c_str(), U(other + "/link").c_str()));
  char target[16] = {};
  EXPECT_GT(readlink((other + "/link").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "song");
  EXPECT_FALSE(Exists(Path("link")));

  // Nothing temporary is left beside the destination.
  std::vector<Entry> entries = Enumerate(other);
  EXPECT_EQ(entries.size(), 4u);
}

TEST_F(PosixFs, GetFreeSpaceIsSane) {
  uint64_t available = 0, total = 0;
  ASSERT_TRUE(fs.QueryFreeSpace(U(root).c_str(), &available, &total));
  EXPECT_GT(available, 0u);
  EXPECT_GE(total, available);
  EXPECT_FALSE(fs.QueryFreeSpace(WPath("missing").c_str(), &available, &total));
}

TEST_F(PosixFs, ReadsAndSeeks) {
  const std::string content = Pattern(1000, 3);
  WriteBytes(Path("tagged"), content);
  FileHandle file = fs.OpenRead(WPath("tagged").c_str());
  ASSERT_NE(file, nullptr);

  struct Step {
    const char* label;
    int64_t offset;
    int fromEnd;
    bool seeks;
    uint32_t ask;
    std::size_t expectFrom;  // where the bytes read start
    uint32_t expectGot;
  };
  const Step steps[] = {
      {"from start", 0, 0, true, 10, 0, 10},
      {"to 100", 100, 0, true, 20, 100, 20},
      {"before the start fails, position kept", -1, 0, false, 5, 120, 5},
      {"from end", -4, 1, true, 10, 996, 4},
      {"before the start from end", -1001, 1, false, 10, 1000, 0},
      {"whole file from end", -1000, 1, true, 2000, 0, 1000},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    EXPECT_EQ(fs.SeekFile(file, s.offset, s.fromEnd) != 0, s.seeks);
    std::string buffer(s.ask, '\0');
    uint32_t got = 12345;
    ASSERT_TRUE(fs.ReadFile(file, buffer.data(), s.ask, &got));
    ASSERT_EQ(got, s.expectGot);
    EXPECT_EQ(buffer.substr(0, got), content.substr(s.expectFrom, got));
  }
  fs.CloseFile(file);

  EXPECT_EQ(fs.OpenRead(WPath("missing").c_str()), nullptr);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  EXPECT_EQ(fs.OpenRead(WPath("folder").c_str()), nullptr);
}

TEST_F(PosixFs, DriveQuestions) {
  EXPECT_EQ(fs.Separator(), u'/');
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
  WriteBytes(Path("file"), "x");

  struct Case {
    std::string path;
    bool root;
  };
  const Case cases[] = {
      {"/proc", true},       {"/proc/", false},      {"", false},
      {root, false},         {Path("sub"), false},   {Path("file"), false},
      {Path("missing"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(fs.IsDriveRoot(U(c.path).c_str()) != 0, c.root) << c.path;

  EXPECT_TRUE(fs.IsSystemDrive(u"/"));
  EXPECT_FALSE(fs.IsSystemDrive(u"/proc"));
  EXPECT_FALSE(fs.IsSystemDrive(WPath("missing").c_str()));
  const char* home = std::getenv("HOME");
  std::string savedHome = home ? home : "";
  setenv("HOME", "/proc", 1);
  EXPECT_TRUE(fs.IsSystemDrive(u"/proc/self"));
  if (home) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");

  EXPECT_TRUE(fs.SameDrive(U(root).c_str(), WPath("sub").c_str()));
  EXPECT_FALSE(fs.SameDrive(U(root).c_str(), u"/proc"));
  EXPECT_FALSE(fs.SameDrive(U(root).c_str(), WPath("missing").c_str()));
}

}  // namespace
