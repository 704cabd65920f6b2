/*
 * Tests the POSIX file services of the platform against real file systems: a fresh folder under
 * /tmp, /proc, /dev/shm, small tmpfs mounts, and exFAT or FAT32 images served by FUSE drivers. A
 * test builds byte paths, decodes them to UTF-16 for the call, and then mostly checks the outcome
 * with helpers that ask the system directly, so the services do not vouch for themselves. Failure
 * reasons are kept per thread and replaced by later calls, so a reason has to be read right after
 * the call it belongs to. Scope objects undo mounts and folders, and their order of declaration
 * matters.
 */
#include "platform/fs.h"
#include "tests/support/fs_reasons.h"
#include "tests/support/require_images.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/name_codec.h"
#include "support/fat_image.h"

namespace {

const FileServices& fs = platformFileServices;

// Paths are put together as bytes and decoded whole, so names that are not valid UTF-8 take the
// same route as ordinary ones.
std::u16string U(const std::string& bytes) { return DecodeName(bytes); }

// Replaces an existing file's contents. The ASSERT returns from this helper only: the calling test
// is marked as failed but runs on.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// Gives nullopt when the file cannot be opened and "" when it is empty, so comparing two results
// compares existence as well as bytes. Links are followed, unlike in Exists.
std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  // For an empty file this insertion sets the failbit of `all`, since no character is inserted.
  // That does no harm, because only str() is used afterwards.
  all << in.rdbuf();
  return all.str();
}

// Uses lstat, so a link counts as existing even when it dangles or points to itself.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Repeatable bytes in which misplaced blocks show. i * 131 alone repeats every 256 bytes, and the
// xor with i >> 9 changes the sequence every 512. With seed 5, byte 0 is 5, while byte 512 is
// (67072 + 5) ^ 1 cut to 8 bits, which is 4.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 131 + seed) ^ (i >> 9));
  return bytes;
}

// Holds its own copy of the name, because the FindData it comes from is filled again for the next
// entry.
struct Entry {
  std::u16string name;
  uint32_t attributes;
};

// Returns the entries in the order the service delivers them, dot entries included. A folder that
// cannot be opened gives an empty vector, so callers notice it by the absence of the names they
// expect.
std::vector<Entry> Enumerate(const std::string& folder) {
  std::vector<Entry> entries;
  FindData data;
  FindHandle handle = fs.FindFirst(U(folder + "/*.*").c_str(), &data);
  if (!handle) return entries;
  // FindFirst has already filled `data` with the first entry, so it is stored before FindNext is
  // asked. A plain while loop would lose that entry.
  do entries.push_back({data.name, data.attributes});
  while (fs.FindNext(handle, &data));
  fs.FindClose(handle);
  return entries;
}

// The result points into `entries`: keep the vector alive and unchanged while it is in use, and
// pass no temporary.
const Entry* Find(const std::vector<Entry>& entries, const std::u16string& name) {
  for (const Entry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

// The invalid value is ruled out before the directory bit is tested, so a failed query cannot pass
// for a folder whatever bits that value has.
bool IsFolder(uint32_t attributes) {
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory);
}

// Callback for nftw. remove() unlinks files and links and removes empty folders; a nonzero result
// ends the walk.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// mkdtemp writes the chosen name over the six X characters, so it needs the string's own writable
// buffer. An empty result means failure, and RemoveTree ignores an empty path.
std::string MakeTempFolder(const std::string& parent) {
  std::string templ = parent + "/qelvo-fs-XXXXXX";
  if (!mkdtemp(templ.data())) return "";
  return templ;
}

// FTW_DEPTH visits the contents before their folder, which remove() needs to find empty. FTW_PHYS
// keeps the walk from following links out of the tree, and FTW_MOUNT keeps it on one file system,
// so a mount left inside is not emptied.
void RemoveTree(const std::string& path) {
  if (!path.empty()) nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

// Cleans up on early exits too: a failed ASSERT and GTEST_SKIP both return from the test body,
// which runs this destructor.
struct TreeRemover {
  std::string path;
  ~TreeRemover() { RemoveTree(path); }
};

// Gives each test a folder of its own. If SetUp fails, the body is skipped but TearDown still
// runs, with an empty root that RemoveTree ignores. Objects local to a test body are destroyed
// before TearDown, so their mounts are detached by the time the tree is removed.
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

// The order expected is whatever readdir gives for the same folder, not a sorted one. Nothing
// changes the folder between the two passes, so any difference comes from the service.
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
    // The expected kind is derived from the name: rfind with position 0 is a prefix test, so
    // album0 to album4 and the two dot entries are folders and the tracks are not.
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
    // Also reached with a null handle in the four cases that do not open, so FindClose has to
    // accept null.
    fs.FindClose(handle);
  }
  // An empty folder part is the root folder.
  std::vector<Entry> top = Enumerate("");
  EXPECT_NE(Find(top, u"tmp"), nullptr);
  EXPECT_NE(Find(top, u"."), nullptr);
}

// Covers links to a folder, to itself, to the folder it lies in, and to nothing. Each must be
// reported as an existing non-folder. Asking stat instead of lstat would turn toFolder and toSelf
// into folders and would fail on loop and dangling.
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
    // Refused even where the link leads to a folder: the link itself is not one, and what it
    // points to must not be removed through it.
    EXPECT_FALSE(fs.RemoveFolder(WPath(name).c_str()));
    EXPECT_TRUE(Exists(Path(name)));
  }
  EXPECT_TRUE(IsFolder(Find(entries, u"target")->attributes));

  for (const char* name : {"toFolder", "loop", "toSelf", "dangling"})
    EXPECT_TRUE(fs.DeleteOneFile(WPath(name).c_str())) << name;
  // Deleting toFolder must take away the link alone, so the file behind it is still there.
  EXPECT_EQ(ReadBytes(Path("target/inside")), "keep");
  EXPECT_EQ(fs.GetAttributes(WPath("toFolder").c_str()), kInvalidFileAttributes);
}

TEST_F(PosixFs, UndecodableNamesRoundTrip) {
  // The first name has a byte that UTF-8 never uses, a lead byte followed by "(" and a sequence
  // cut short. The second is valid and decodes to U+66F2. The third is a lone continuation byte.
  const std::string names[] = {"bad\xFF\xC3(\xE6\x9B.mp3", "\xE6\x9B\xB2.mp3", "\x80"};
  // Each file contains its own name, so reading it back through the UTF-16 path proves that the
  // path led to the right file.
  for (const std::string& name : names) WriteBytes(Path(name), name);

  std::vector<Entry> entries = Enumerate(root);
  // The two dot entries and three files make 5. Two undecodable names merged into one, or one
  // dropped, would change the count.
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
    // Longer than the longest of the names, so one read takes in the whole file.
    char buffer[64];
    uint32_t got = 0;
    EXPECT_TRUE(fs.ReadFile(file, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), bytes);
    fs.CloseFile(file);
    // Deleting inside the loop is fine because `entries` is a finished snapshot, not an open
    // listing.
    EXPECT_TRUE(fs.DeleteOneFile(path.c_str()));
    EXPECT_FALSE(Exists(Path(bytes)));
  }

  const std::string folder = "dir\xFE";
  EXPECT_TRUE(fs.CreateFolder(WPath(folder).c_str()));
  EXPECT_TRUE(Exists(Path(folder)));
}

// RemoveFolder must refuse files and DeleteOneFile must refuse folders, so neither can take away
// the wrong kind of entry.
TEST_F(PosixFs, FolderAndFileRemovalKeepTheirKinds) {
  ASSERT_EQ(mkdir(Path("full").c_str(), 0777), 0);
  WriteBytes(Path("full/song"), "x");
  ASSERT_EQ(mkdir(Path("empty").c_str(), 0777), 0);
  WriteBytes(Path("file"), "x");

  struct Case {
    const char* label;
    // The services are plain function pointers, so calls with the same signature can sit in one
    // table.
    int (*op)(const char16_t*);
    const char* name;
    bool succeeds;
    bool existsAfter;
  };
  // The cases share one set of entries and run in order. "empty" and "file" are removed only in
  // the last two rows, because earlier rows need them to be there and to be refused.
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
    // Success is any nonzero value, so the result is reduced to a bool before comparing.
    EXPECT_EQ(c.op(WPath(c.name).c_str()) != 0, c.succeeds);
    EXPECT_EQ(Exists(Path(c.name)), c.existsAfter);
  }
  EXPECT_TRUE(IsFolder(fs.GetAttributes(WPath("new").c_str())));
  EXPECT_EQ(ReadBytes(Path("full/song")), "x");
}

// A drive that takes RENAME_NOREPLACE: the move into one's own folder still
// goes through it, and replaces nothing either.
TEST_F(PosixFs, MoveFileNeverReplaces) {
  struct Case {
    const char* label;
    const char* from;
    const char* to;
    bool succeeds;
  };
  // Run in order on one set of entries: the fourth case makes folder2, which the fifth tries to
  // move onto c. Both refused moves of b must leave it in place for the next check.
  const Case cases[] = {
      {"file to a new name", "a", "a2", true},
      {"onto a file", "b", "c", false},
      {"onto a folder", "b", "folder", false},
      {"folder to a new name", "folder", "folder2", true},
      {"folder onto a file", "folder2", "c", false},
      {"missing source", "missing", "d", false},
  };
  // Both kinds of move go through the same cases, each in a folder of its own, so the second
  // starts with fresh names.
  const struct {
    const char* folder;
    int (*move)(const char16_t*, const char16_t*);
  } moves[] = {{"one", fs.MoveOneFile}, {"own", fs.MoveIntoOwnFolder}};
  for (const auto& move : moves) {
    SCOPED_TRACE(move.folder);
    const auto In = [&](const std::string& name) { return std::string(move.folder) + "/" + name; };
    ASSERT_EQ(mkdir(Path(move.folder).c_str(), 0777), 0);
    WriteBytes(Path(In("a")), "bytes of a");
    WriteBytes(Path(In("b")), "bytes of b");
    WriteBytes(Path(In("c")), "bytes of c");
    ASSERT_EQ(mkdir(Path(In("folder")).c_str(), 0777), 0);
    WriteBytes(Path(In("folder/inside")), "inside");

    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      // Taken before the call: after a success the new name must hold what the old one held, and
      // after a refusal both names must read as before, including "not there".
      std::optional<std::string> fromBefore = ReadBytes(Path(In(c.from)));
      std::optional<std::string> toBefore = ReadBytes(Path(In(c.to)));
      EXPECT_EQ(move.move(WPath(In(c.from)).c_str(), WPath(In(c.to)).c_str()) != 0, c.succeeds);
      if (c.succeeds) {
        EXPECT_FALSE(Exists(Path(In(c.from))));
        EXPECT_EQ(ReadBytes(Path(In(c.to))), fromBefore);
      } else {
        EXPECT_EQ(ReadBytes(Path(In(c.from))), fromBefore);
        EXPECT_EQ(ReadBytes(Path(In(c.to))), toBefore);
      }
    }
    // ReadBytes says nothing about what a folder contains, so the moved folder is checked through
    // the file inside it.
    EXPECT_EQ(ReadBytes(Path(In("folder2/inside"))), "inside");
    EXPECT_TRUE(IsFolder(fs.GetAttributes(WPath(In("folder2")).c_str())));
  }
}

TEST_F(PosixFs, CopyFileKeepsBytesAndTimeAndNeverReplaces) {
  // 716813 bytes, 13 more than a whole number of KiB, so a copy in round blocks ends with a
  // partial one.
  const std::string content = Pattern(700 * 1024 + 13, 5);
  WriteBytes(Path("source"), content);
  // Index 0 is the access time and index 1 the modification time. They differ by half a second, so
  // a copy that mixes them up or drops the nanoseconds is caught.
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
  // A folder is refused as a source, and neither this nor the missing source below may leave a
  // destination behind.
  EXPECT_FALSE(fs.CopyOneFile(WPath("folder").c_str(), WPath("folderCopy").c_str()));
  EXPECT_FALSE(Exists(Path("folderCopy")));
  EXPECT_FALSE(fs.CopyOneFile(WPath("missing").c_str(), WPath("missingCopy").c_str()));
  EXPECT_FALSE(Exists(Path("missingCopy")));
}

TEST_F(PosixFs, CopyFileRecreatesLinks) {
  // The target does not exist, so the copy can succeed only by reading the link's text and making
  // a new link with it.
  ASSERT_EQ(symlink("some/where", Path("link").c_str()), 0);
  ASSERT_TRUE(fs.CopyOneFile(WPath("link").c_str(), WPath("linkCopy").c_str()));
  // readlink writes no terminating zero. The zeroed array and the size reduced by one keep the
  // text terminated for EXPECT_STREQ.
  char target[64] = {};
  ASSERT_GT(readlink(Path("linkCopy").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "some/where");
  EXPECT_FALSE(fs.CopyOneFile(WPath("link").c_str(), WPath("linkCopy").c_str()));
}

TEST_F(PosixFs, MoveFileReplaceReplaces) {
  WriteBytes(Path("new"), "new bytes");
  // 17 bytes against 9 in the new file, so writing over the old one without shortening it would
  // leave a visible tail.
  WriteBytes(Path("old"), "old bytes, longer");
  EXPECT_TRUE(fs.MoveFileReplace(WPath("new").c_str(), WPath("old").c_str()));
  EXPECT_EQ(ReadBytes(Path("old")), "new bytes");
  EXPECT_FALSE(Exists(Path("new")));

  EXPECT_TRUE(fs.MoveFileReplace(WPath("old").c_str(), WPath("fresh").c_str()));
  EXPECT_EQ(ReadBytes(Path("fresh")), "new bytes");

  ASSERT_EQ(symlink("fresh", Path("link").c_str()), 0);
  EXPECT_TRUE(fs.MoveFileReplace(WPath("link").c_str(), WPath("movedLink").c_str()));
  // The link itself was renamed. Its relative target "fresh" lies in the same folder, so it still
  // resolves and reads through.
  EXPECT_EQ(ReadBytes(Path("movedLink")), "new bytes");
  EXPECT_FALSE(Exists(Path("link")));

  // With no source the call must fail before it touches the destination, which keeps its bytes.
  EXPECT_FALSE(fs.MoveFileReplace(WPath("missing").c_str(), WPath("fresh").c_str()));
  EXPECT_EQ(ReadBytes(Path("fresh")), "new bytes");
}

// Bytes handed over by a source in pieces of at most 5000, whatever the port asks for.
struct Pieces {
  const char* next;
  uint32_t left;
};
// Returns the smallest of the size asked for, the bytes left and 5000, so a short count does not
// mean the end; 0 does. With larger requests, 70000 bytes arrive as 14 pieces of 5000. An empty
// source with a null pointer returns 0 at once, as nothing is copied.
uint32_t ReadPieces(void* context, char* data, uint32_t size) {
  Pieces& pieces = *static_cast<Pieces*>(context);
  const uint32_t n = std::min({size, pieces.left, 5000u});
  std::copy(pieces.next, pieces.next + n, data);
  pieces.next += n, pieces.left -= n;
  return n;
}
// Gives the source-based writers the same signature as WriteNewFile, so one table can hold both
// kinds. `member` selects a function pointer stored in FileServices, which is then read from `fs`
// and called. The source and its Pieces live on this stack frame, so they are valid only during
// the call.
template <int (*FileServices::*member)(const char16_t*, const ByteSource*)>
int WriteFromSource(const char16_t* path, const void* data, uint32_t size) {
  Pieces pieces{static_cast<const char*>(data), size};
  const ByteSource source{ReadPieces, &pieces};
  return (fs.*member)(path, &source);
}

TEST_F(PosixFs, NewFilesHoldTheirBytesAndNeverReplace) {
  using Write = int (*)(const char16_t*, const void*, uint32_t);
  // The labels are also used as file names in the test's folder, so they must differ from each
  // other and contain no slash.
  const std::vector<std::pair<const char*, Write>> writes = {
      {"flushed", fs.WriteNewFile},
      {"flushed from a source", WriteFromSource<&FileServices::WriteNewFileFrom>},
      {"before a settle from a source", WriteFromSource<&FileServices::WriteNewFileFromBeforeSettle>}};
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    const std::string path = Path(name), bytes = Pattern(70000, 3);
    EXPECT_TRUE(write(U(path).c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(ReadBytes(path), bytes);
    // A second write to the same path must fail with Exists, and the first contents must survive
    // it.
    EXPECT_FALSE(write(U(path).c_str(), "other", 5));
    EXPECT_EQ(LastFailureOf(fs).reason, FsError::Exists);
    EXPECT_EQ(ReadBytes(path), bytes);
    // A null pointer is passed with size 0: an empty file has to be created without touching the
    // data.
    EXPECT_TRUE(write(U(Path(std::string(name) + " empty")).c_str(), nullptr, 0));
    EXPECT_EQ(ReadBytes(Path(std::string(name) + " empty")), "");
    EXPECT_FALSE(write(U(Path("missing/" + std::string(name))).c_str(), "x", 1));
    EXPECT_EQ(LastFailureOf(fs).reason, FsError::NotFound);
  }
}

// rename cannot cross file systems. MoveOneFile must report that as a failure and change nothing,
// while MoveFileReplace must still deliver the bytes, the time and links, and remove the source.
TEST_F(PosixFs, MovesAcrossFileSystems) {
  std::string other = MakeTempFolder("/dev/shm");
  if (other.empty()) GTEST_SKIP() << "no writable /dev/shm";
  struct stat here, there;
  // Declared before the next skip, so the folder is removed even when both places turn out to be
  // on one file system.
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
  // The link's text travels unchanged. Following the link instead would have put a copy of the
  // file here.
  EXPECT_STREQ(target, "song");
  EXPECT_FALSE(Exists(Path("link")));

  // Nothing temporary is left beside the destination.
  std::vector<Entry> entries = Enumerate(other);
  // The two dot entries, song and link.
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
    // Used in the trace. The steps share one open file, so each starts where the one before
    // stopped.
    const char* label;
    int64_t offset;
    int fromEnd;
    bool seeks;
    uint32_t ask;
    std::size_t expectFrom;  // where the bytes read start
    uint32_t expectGot;
  };
  // The second step ends at 100 + 20 = 120, and the refused seek to -1 must leave the position
  // there. Seeking -4 from the end of 1000 bytes gives 996, so 10 asked yield 4. Seeking -1001
  // from the end would land at -1 and is refused, so the read stays at 1000 and gets 0 bytes.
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
    // A value no step expects, so a read that succeeds without setting the count is noticed, above
    // all where 0 is due.
    uint32_t got = 12345;
    ASSERT_TRUE(fs.ReadFile(file, buffer.data(), s.ask, &got));
    ASSERT_EQ(got, s.expectGot);
    // substr accepts a start equal to the length, so the step at position 1000 compares two empty
    // strings. A start beyond the end would throw.
    EXPECT_EQ(buffer.substr(0, got), content.substr(s.expectFrom, got));
  }
  fs.CloseFile(file);

  EXPECT_EQ(fs.OpenRead(WPath("missing").c_str()), nullptr);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  EXPECT_EQ(fs.OpenRead(WPath("folder").c_str()), nullptr);
}

// Reads one after another go on where the last ended, small or large,
// across the first pages of a file, and a seek (or one refused) between.
TEST_F(PosixFs, ReadsGoOnWhereTheLastEnded) {
  const std::string content = Pattern(20000, 7);
  WriteBytes(Path("long"), content);
  FileHandle file = fs.OpenRead(WPath("long").c_str());
  ASSERT_NE(file, nullptr);
  struct Step {
    const char* label;
    int seek;  // 0 none, 1 from the start, 2 from the end, 3 refused
    int64_t offset;
    uint32_t ask;
    std::size_t expectFrom;
    uint32_t expectGot;
  };
  // The first two reads end exactly at 10 + 4086 = 4096, so the third starts on that boundary.
  // Then 1 leads to 4097, 5000 to 9097, 0 stays, and 3 leads to 9100, which the refused seek
  // keeps. After the seek to 5, 8 bytes lead to 13. The seek to -100 lands at 19900, where 4000
  // asked yield the last 100, and at 20000 a read succeeds with nothing.
  const Step steps[] = {
      {"a header", 0, 0, 10, 0, 10},
      {"the tag behind it", 0, 0, 4086, 10, 4086},
      {"one byte on", 0, 0, 1, 4096, 1},
      {"past the next page", 0, 0, 5000, 4097, 5000},
      {"none", 0, 0, 0, 9097, 0},
      {"a small one", 0, 0, 3, 9097, 3},
      {"refused seek, position kept", 3, -1, 7, 9100, 7},
      {"back to 5", 1, 5, 8, 5, 8},
      {"large from there", 0, 0, 9000, 13, 9000},
      {"the end", 2, -100, 4000, 19900, 100},
      {"nothing more", 0, 0, 10, 20000, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    // A seek of kind 2 passes 1 as the from-end argument. Kind 0 makes no call, so the read
    // depends on the position the last one left.
    if (s.seek == 1 || s.seek == 2) EXPECT_TRUE(fs.SeekFile(file, s.offset, s.seek == 2));
    if (s.seek == 3) EXPECT_FALSE(fs.SeekFile(file, s.offset, 0));
    std::string buffer(s.ask, '\0');
    uint32_t got = 12345;
    ASSERT_TRUE(fs.ReadFile(file, buffer.data(), s.ask, &got));
    ASSERT_EQ(got, s.expectGot);
    EXPECT_EQ(buffer.substr(0, got), content.substr(s.expectFrom, got));
  }
  fs.CloseFile(file);
}

TEST_F(PosixFs, DriveQuestions) {
  EXPECT_EQ(fs.Separator(), u'/');
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
  WriteBytes(Path("file"), "x");

  struct Case {
    std::string path;
    bool root;
  };
  // /proc is a mount point and therefore a drive root, but only when written without the trailing
  // slash. An ordinary folder, a file and a missing path are not roots.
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
  // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  std::string savedHome = home ? home : "";
  // The drive holding the home folder counts as a system drive as well, so /proc, just reported as
  // none, becomes one. HOME has to be read at the time of the call for this to work.
  setenv("HOME", "/proc", 1);
  EXPECT_TRUE(fs.IsSystemDrive(u"/proc/self"));
  // An unset HOME is unset again rather than left as an empty string. The environment belongs to
  // the whole process, so later tests would see the change.
  if (home) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");

  EXPECT_TRUE(fs.SameDrive(U(root).c_str(), WPath("sub").c_str()));
  EXPECT_FALSE(fs.SameDrive(U(root).c_str(), u"/proc"));
  EXPECT_FALSE(fs.SameDrive(U(root).c_str(), WPath("missing").c_str()));
}

// ----- failure reasons -----

FsFailure Last() { return LastFailureOf(fs); }

// Compared as text, so a failed check prints the name of the reason instead of a number.
std::string Name(FsError reason) { return ReasonName(reason); }

void ExpectReasons(const std::vector<ReasonCase>& cases) { ::ExpectReasons(fs, cases); }

// Keeps a mount for a test and detaches it at the end.
struct Unmounter {
  std::string path;
  ~Unmounter() {
    // MNT_DETACH takes the mount out of the tree even while something still uses it, so the folder
    // below can be removed afterwards.
    if (!path.empty()) umount2(path.c_str(), MNT_DETACH);
  }
};

// Each case is a call that must fail and the reason it must leave. None may succeed, so the
// entries made here serve all of them and their order does not matter.
TEST_F(PosixFs, FailuresLeaveTheirReason) {
  ASSERT_EQ(mkdir(Path("full").c_str(), 0777), 0);
  WriteBytes(Path("full/song"), "x");
  WriteBytes(Path("file"), "x");
  WriteBytes(Path("other"), "y");
  const std::string longName(300, 'n');  // beyond the back end's 255 units
  std::string longBytes;                  // 100 units, beyond NAME_MAX's 255 bytes
  // Three bytes for each single UTF-16 unit: 300 bytes from 100 units. A check on units alone
  // would let this name pass.
  for (int i = 0; i < 100; ++i) longBytes += "\xE6\x9B\xB2";
  // Each part is 200 characters, below the limit for one name, so only the length of the whole
  // path can be the cause of the failure.
  std::string longPath = root;
  while (longPath.size() <= PATH_MAX) longPath += "/" + std::string(200, 'p');  // beyond PATH_MAX
  const auto W = [this](const std::string& name) { return WPath(name); };
  FindData data;

  // Calls that return a handle or attributes are turned into an int that is 0 on failure, matching
  // the calls that return 0 themselves. A path through a file counts as NotFound, and a folder
  // that is not empty as Exists.
  ExpectReasons({
      {"create over a folder", [&] { return fs.CreateFolder(W("full").c_str()); }, FsError::Exists},
      {"create over a file", [&] { return fs.CreateFolder(W("file").c_str()); }, FsError::Exists},
      {"move onto a file", [&] { return fs.MoveOneFile(W("file").c_str(), W("other").c_str()); }, FsError::Exists},
      {"move onto a folder", [&] { return fs.MoveOneFile(W("file").c_str(), W("full").c_str()); }, FsError::Exists},
      {"copy onto a file", [&] { return fs.CopyOneFile(W("file").c_str(), W("other").c_str()); }, FsError::Exists},
      {"replace a folder by a file", [&] { return fs.MoveFileReplace(W("file").c_str(), W("full").c_str()); },
       FsError::Exists},
      {"remove a folder that is not empty", [&] { return fs.RemoveFolder(W("full").c_str()); }, FsError::Exists},
      {"create in a missing folder", [&] { return fs.CreateFolder(W("missing/new").c_str()); }, FsError::NotFound},
      {"copy into a missing folder", [&] { return fs.CopyOneFile(W("file").c_str(), W("missing/f").c_str()); },
       FsError::NotFound},
      {"move a missing file", [&] { return fs.MoveOneFile(W("missing").c_str(), W("new").c_str()); },
       FsError::NotFound},
      {"replace from a missing file", [&] { return fs.MoveFileReplace(W("missing").c_str(), W("new").c_str()); },
       FsError::NotFound},
      {"remove a missing folder", [&] { return fs.RemoveFolder(W("missing").c_str()); }, FsError::NotFound},
      {"delete a missing file", [&] { return fs.DeleteOneFile(W("missing").c_str()); }, FsError::NotFound},
      {"attributes of nothing",
       [&] { return int(fs.GetAttributes(W("missing").c_str()) != kInvalidFileAttributes); }, FsError::NotFound},
      {"list a missing folder", [&] { return int(fs.FindFirst(W("missing/*.*").c_str(), &data) != nullptr); },
       FsError::NotFound},
      {"open a missing file", [&] { return int(fs.OpenRead(W("missing").c_str()) != nullptr); }, FsError::NotFound},
      {"free space of nothing", [&] { return fs.QueryFreeSpace(W("missing").c_str(), nullptr, nullptr); },
       FsError::NotFound},
      {"a file as a folder", [&] { return fs.CreateFolder(W("file/new").c_str()); }, FsError::NotFound},
      {"a name too long", [&] { return fs.CreateFolder(W(longName).c_str()); }, FsError::PathTooLong},
      {"move to a name too long", [&] { return fs.MoveOneFile(W("file").c_str(), W(longName).c_str()); },
       FsError::PathTooLong},
      {"a name too long in bytes", [&] { return fs.CreateFolder(W(longBytes).c_str()); }, FsError::PathTooLong},
      {"a path too long", [&] { return fs.CreateFolder(U(longPath).c_str()); }, FsError::PathTooLong},
      {"a pattern without *.*", [&] { return int(fs.FindFirst(U(root).c_str(), &data) != nullptr); },
       FsError::Other},
      {"open a folder", [&] { return int(fs.OpenRead(W("full").c_str()) != nullptr); }, FsError::Other},
      {"read without a file", [&] { return fs.ReadFile(nullptr, nullptr, 0, nullptr); }, FsError::Other},
  });
  // The refused moves, copies and replacements must have left both files as they were.
  EXPECT_EQ(ReadBytes(Path("other")), "y");
  EXPECT_EQ(ReadBytes(Path("file")), "x");
}

TEST_F(PosixFs, SuccessClearsTheReasonAndEachThreadHasItsOwn) {
  EXPECT_FALSE(fs.DeleteOneFile(WPath("missing").c_str()));
  EXPECT_EQ(Name(Last().reason), "NotFound");
  EXPECT_TRUE(fs.CreateFolder(WPath("folder").c_str()));
  FsFailure failure = Last();
  EXPECT_EQ(Name(failure.reason), "None");
  // The text belongs to the failure, so it must be empty again after a success.
  EXPECT_EQ(failure.systemText[0], 0) << "no text without a failure";

  EXPECT_FALSE(fs.RemoveFolder(WPath("missing").c_str()));
  FsError other = FsError::None;
  // CreateFolder fails here because the folder was made above. The reason is read inside the
  // thread, as it is kept per thread, and `other` is read only after join, so no lock is needed.
  std::thread([&] {
    fs.CreateFolder(WPath("folder").c_str());
    FsFailure there;
    fs.LastFailure(&there);
    other = there.reason;
  }).join();
  EXPECT_EQ(Name(other), "Exists");
  EXPECT_EQ(Name(Last().reason), "NotFound") << "another thread's failure is its own";

  // The end of a listing is no failure; the questions leave the reason alone.
  FindData data;
  FindHandle handle = fs.FindFirst(WPath("folder/*.*").c_str(), &data);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Name(Last().reason), "None");
  // Leaves a NotFound on purpose while the listing is open. Only then does the None after the last
  // FindNext show that the end of a listing resets the reason.
  EXPECT_FALSE(fs.DeleteOneFile(WPath("missing").c_str()));
  while (fs.FindNext(handle, &data)) {
  }
  EXPECT_EQ(Name(Last().reason), "None");
  // Leaves another failure that FindClose, IsDriveRoot and SameDrive must not disturb. It is the
  // same NotFound that the last line expects.
  EXPECT_FALSE(fs.DeleteOneFile(WPath("missing").c_str()));
  fs.FindClose(handle);
  fs.IsDriveRoot(U(root).c_str());
  fs.SameDrive(U(root).c_str(), u"/");
  EXPECT_EQ(Name(Last().reason), "NotFound");
}

// A folder made read-only by a read-only bind mount (root ignores permissions).
TEST_F(PosixFs, AReadOnlyPlaceIsReadOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
  ASSERT_EQ(mkdir(Path("writable").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(Path("writable/sub").c_str(), 0777), 0);
  WriteBytes(Path("writable/file"), "x");
  WriteBytes(Path("outside"), "y");
  ASSERT_EQ(mkdir(Path("ro").c_str(), 0777), 0);
  ASSERT_EQ(mount(Path("writable").c_str(), Path("ro").c_str(), nullptr, MS_BIND, nullptr), 0);
  // Created between the two mount calls, so that a failed remount, which returns through the
  // ASSERT, still detaches the bind mount.
  Unmounter unmount{Path("ro")};
  // Linux ignores MS_RDONLY when a bind mount is first made, so it takes this second call.
  // Together with MS_BIND it changes this mount alone and leaves "writable" open for writing.
  ASSERT_EQ(mount(nullptr, Path("ro").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  const auto W = [this](const std::string& name) { return WPath(name); };
  // The time is in nanoseconds since 1970, here 1000000000 seconds. It is an ordinary time, so the
  // refusal comes from the mount.
  const EntryInfo info{1000000000LL * 1000000000, 0, 0, 0};

  ExpectReasons({
      {"create", [&] { return fs.CreateFolder(W("ro/new").c_str()); }, FsError::ReadOnly},
      {"remove", [&] { return fs.RemoveFolder(W("ro/sub").c_str()); }, FsError::ReadOnly},
      {"delete", [&] { return fs.DeleteOneFile(W("ro/file").c_str()); }, FsError::ReadOnly},
      {"move", [&] { return fs.MoveOneFile(W("ro/file").c_str(), W("ro/moved").c_str()); }, FsError::ReadOnly},
      {"copy in", [&] { return fs.CopyOneFile(W("outside").c_str(), W("ro/copy").c_str()); }, FsError::ReadOnly},
      {"replace", [&] { return fs.MoveFileReplace(W("ro/file").c_str(), W("ro/sub/file").c_str()); },
       FsError::ReadOnly},
      {"set the time", [&] { return fs.ApplyEntryInfo(W("ro/file").c_str(), &info); }, FsError::ReadOnly},
  });
  // Looked at through the original folder, which shows the same files: the refused delete, move
  // and remove changed nothing.
  EXPECT_EQ(ReadBytes(Path("writable/file")), "x");
  EXPECT_TRUE(Exists(Path("writable/sub")));
}

TEST_F(PosixFs, AFullDriveHasNoSpace) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ASSERT_EQ(mkdir(Path("small").c_str(), 0777), 0);
  // 128 KiB is too small for the 1 MiB source, and the limit of 8 inodes lets the folder loop
  // below run out of entries quickly.
  ASSERT_EQ(mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=128k,nr_inodes=8"), 0);
  Unmounter unmount{Path("small")};
  const std::string content = Pattern(1024 * 1024, 4);
  WriteBytes(Path("big"), content);
  const auto W = [this](const std::string& name) { return WPath(name); };

  ExpectReasons({
      {"copy", [&] { return fs.CopyOneFile(W("big").c_str(), W("small/big").c_str()); }, FsError::NoSpace},
      {"replace across drives", [&] { return fs.MoveFileReplace(W("big").c_str(), W("small/big").c_str()); },
       FsError::NoSpace},
  });
  // Covers both calls: the replacement across drives also has to clear away its partial copy, and
  // it may delete the source only after the copy is complete.
  EXPECT_FALSE(Exists(Path("small/big"))) << "a failed copy leaves nothing";
  EXPECT_EQ(ReadBytes(Path("big")), content) << "the source stays";

  // Out of entries: folders need no data blocks, only inodes.
  int made = 0;
  while (made < 100 && fs.CreateFolder(W("small/f" + std::to_string(made)).c_str())) ++made;
  // The bound of 100 ends the loop if the limit does not work. When it does, the last CreateFolder
  // is the one that failed, so the reason read next is its own.
  ASSERT_LT(made, 100);
  EXPECT_EQ(Name(Last().reason), "NoSpace");
}

// ----- images of this test's own: a chosen cluster size, a driver it can kill -----

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// True only when the shell reports exit status 0, so a tool that is not installed gives false like
// one that fails.
bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Returns the standard output without trailing newlines and spaces. The exit status is not looked
// at, so callers take an empty result as failure.
std::string RunForOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// From the mount table: a mount whose driver died cannot be stat'ed.
bool IsMountPoint(const std::string& path) {
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    // The fifth field is the mount point. The table writes spaces in paths as escapes, so this
    // comparison works for paths without them, such as the temporary ones here.
    if (fields >> id >> parent >> device >> root >> mountPoint && mountPoint == path) return true;
  }
  return false;
}

// Owns an image file, its mount and the driver process. The constructor only builds the image and
// keeps the result in made_, so a failure shows up as false from Mount. pid_ is above zero only
// while there is a child to wait for, and loop_ is empty unless a loop device is attached. Unmount
// and the destructor rely on both to know what is left to undo.
class OwnImage {
 public:
  // exFAT with clusters of clusterBytes, through exfat-fuse; or FAT32 with
  // that many bytes a cluster (512-byte sectors), through fusefat.
  OwnImage(qelvo::test::FsKind kind, int clusterBytes, int sizeMiB) : kind_(kind) {
    folder_ = MakeTempFolder("/tmp");
    image_ = folder_ + "/image";
    mountPoint_ = folder_ + "/mnt";
    mkdir(mountPoint_.c_str(), 0777);
    const std::string size = std::to_string(sizeMiB) + "M";
    // The file is sparse, so even a large image takes little room. mkfs.exfat takes the cluster
    // size in bytes but mkfs.fat in sectors, hence the division: 4096 bytes are 8 sectors.
    made_ = RunQuietly("truncate -s " + size + " " + Quote(image_)) &&
            (kind == qelvo::test::FsKind::exfat
                 ? RunQuietly("mkfs.exfat -c " + std::to_string(clusterBytes) + " " + Quote(image_))
                 : RunQuietly("mkfs.fat -F 32 -s " + std::to_string(clusterBytes / 512) + " " + Quote(image_)));
  }
  ~OwnImage() {
    // Any one of the three can be left alone: a killed driver leaves a mount without a pid, and a
    // failed start leaves just the loop device.
    if (pid_ > 0 || IsMountPoint(mountPoint_) || !loop_.empty()) Unmount();
    // The folder is kept if the mount could not be undone, because the mount point lies inside it.
    if (!IsMountPoint(mountPoint_)) RemoveTree(folder_);
  }
  OwnImage(const OwnImage&) = delete;
  OwnImage& operator=(const OwnImage&) = delete;

  // Starts the driver and waits until its mount appears. On false there may still be a loop device
  // or a running driver, which Unmount or the destructor clears up.
  bool Mount() {
    if (!made_) return false;
    std::vector<std::string> argv;
    if (kind_ == qelvo::test::FsKind::exfat) {
      loop_ = RunForOutput("losetup -f --show " + Quote(image_));
      if (loop_.empty()) return false;
      // -d here and -f below keep the driver in the foreground, so pid_ is the driver itself and
      // not a parent that has already exited. KillDriver and Unmount depend on that.
      argv = {"mount.exfat-fuse", "-d", loop_, mountPoint_};
    } else {
      argv = {"fusefat", "-f", "-o", "rw+", image_, mountPoint_};  // no auto_unmount: a killed driver stays mounted
    }
    std::vector<char*> args;
    // The pointers refer to the strings in argv, so argv must not change before the spawn. The
    // list has to end with a null pointer.
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      // The contents of pid_ are unspecified after a failed spawn, so it is set back to "no
      // child".
      pid_ = -1;
      return false;
    }
    // Waits about 10 seconds at most, 1000 rounds of 10 ms. The waitpid without blocking notices a
    // driver that gave up early and reaps it, so the wait does not run its full length.
    for (int i = 0; i < 1000 && !IsMountPoint(mountPoint_); ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return IsMountPoint(mountPoint_);
  }

  // The order matters: first the mount goes, then the driver is waited for, as it may still be
  // writing to the image, and only then is the loop device it had open released. Calling it again
  // does nothing, since pid_ and loop_ have been reset.
  void Unmount() {
    // fusermount refuses while the mount is busy, so it is tried up to 100 times, 50 ms apart.
    // Only after that is the mount detached by force.
    for (int i = 0; i < 100 && IsMountPoint(mountPoint_); ++i)
      if (!RunQuietly("fusermount -u " + Quote(mountPoint_)))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (IsMountPoint(mountPoint_)) umount2(mountPoint_.c_str(), MNT_DETACH);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (!loop_.empty()) RunQuietly("losetup -d " + loop_);
    loop_.clear();
  }

  // The driver dies; its mount stays until it is detached.
  void KillDriver() {
    // Call this only after a successful Mount: with pid_ at -1, kill addresses every process it is
    // allowed to signal. SIGKILL gives the driver no chance to unmount, and the wait makes sure it
    // has ended before the test goes on.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  const std::string& mountPoint() const { return mountPoint_; }

 private:
  qelvo::test::FsKind kind_;
  std::string folder_, image_, mountPoint_, loop_;
  bool made_ = false;
  pid_t pid_ = -1;
};

TEST(PosixDrive, ADriveThatWentAwayIsGone) {
  REQUIRE_IMAGES();
  OwnImage image(qelvo::test::FsKind::fat32, 512, 40);
  ASSERT_TRUE(image.Mount());
  const std::string mp = image.mountPoint();
  // Made while the driver still runs, so that the listing below has a folder to open.
  ASSERT_EQ(mkdir((mp + "/album").c_str(), 0777), 0);
  image.KillDriver();
  // The kernel still answers from its cache for what was looked up already:
  // these paths were not, except the folder opened for the listing.
  const std::u16string folder = U(mp + "/elsewhere");
  const std::u16string pattern = U(mp + "/album/*.*");
  FindData data;
  uint32_t cluster = 0;
  EntryInfo info{};
  ExpectReasons({
      {"attributes", [&] { return int(fs.GetAttributes(folder.c_str()) != kInvalidFileAttributes); },
       FsError::Gone},
      {"create", [&] { return fs.CreateFolder(U(mp + "/new").c_str()); }, FsError::Gone},
      {"list", [&] { return int(fs.FindFirst(pattern.c_str(), &data) != nullptr); }, FsError::Gone},
      {"free space", [&] { return fs.QueryFreeSpace(folder.c_str(), nullptr, nullptr); }, FsError::Gone},
      {"cluster size", [&] { return fs.ClusterSize(folder.c_str(), &cluster); }, FsError::Gone},
      {"entry info", [&] { return fs.ReadEntryInfo(folder.c_str(), &info); }, FsError::Gone},
      {"keeps order", [&] { return fs.KeepsWriteOrder(folder.c_str()); }, FsError::Gone},
  });
}

// The drivers' own refusals: exfat-fuse takes no RENAME_NOREPLACE, so the
// move falls back to a check of its own, which must say the same.
TEST(PosixDrive, ImagesFailWithTheSameReasons) {
  REQUIRE_IMAGES();
  for (qelvo::test::FsKind kind : {qelvo::test::FsKind::exfat, qelvo::test::FsKind::fat32}) {
    SCOPED_TRACE(qelvo::test::fsName(kind));
    qelvo::test::FatImage image = qelvo::test::FatImage::make(kind);
    image.mount();
    const std::string mp = image.mountPoint().string();
    image.fill({{"full/"}, {"full/song", "x"}, {"file", "x"}, {"other", "y"}});
    const auto W = [&mp](const std::string& name) { return U(mp + "/" + name); };
    const std::string longName(300, 'n');
    ExpectReasons({
        {"move onto a file", [&] { return fs.MoveOneFile(W("file").c_str(), W("other").c_str()); },
         FsError::Exists},
        {"move onto a folder", [&] { return fs.MoveOneFile(W("file").c_str(), W("full").c_str()); },
         FsError::Exists},
        {"create over a folder", [&] { return fs.CreateFolder(W("full").c_str()); }, FsError::Exists},
        {"copy onto a file", [&] { return fs.CopyOneFile(W("file").c_str(), W("other").c_str()); },
         FsError::Exists},
        {"remove a folder that is not empty", [&] { return fs.RemoveFolder(W("full").c_str()); },
         FsError::Exists},
        {"create in a missing folder", [&] { return fs.CreateFolder(W("missing/new").c_str()); },
         FsError::NotFound},
        {"move a missing file", [&] { return fs.MoveOneFile(W("missing").c_str(), W("new").c_str()); },
         FsError::NotFound},
        {"a name too long", [&] { return fs.CreateFolder(W(longName).c_str()); }, FsError::PathTooLong},
    });
    // The order is read from the image after unmounting, once the driver has written its changes.
    // The same three entries in their first order show that no refused call left anything behind.
    image.unmount();
    EXPECT_EQ(image.readOrder()["/"], (std::vector<std::string>{"full", "file", "other"}));
  }
}

// ----- the drive questions -----

struct Order {
  int keeps, lists;
};

// A result of 0 can mean "no" or "could not tell", so each answer is checked together with the
// reason, which is None for a real "no".
void ExpectOrder(const std::string& path, Order expected) {
  SCOPED_TRACE(path);
  EXPECT_EQ(fs.KeepsWriteOrder(U(path).c_str()), expected.keeps);
  EXPECT_EQ(Name(Last().reason), "None");
  EXPECT_EQ(fs.ListsWriteOrder(U(path).c_str()), expected.lists);
  EXPECT_EQ(Name(Last().reason), "None");
}

TEST_F(PosixFs, DrivesThatKeepNoWriteOrder) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
  for (const std::string& path : {std::string("/"), root, Path("sub"), std::string("/proc")})
    ExpectOrder(path, {0, 0});
  struct statvfs shm;
  if (statvfs("/dev/shm", &shm) == 0) ExpectOrder("/dev/shm", {0, 0});
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir(Path("tmpfs").c_str(), 0777), 0);
    ASSERT_EQ(mount("tmpfs", Path("tmpfs").c_str(), "tmpfs", 0, "size=64k"), 0);
    Unmounter unmount{Path("tmpfs")};
    ExpectOrder(Path("tmpfs"), {0, 0});
  }
  // The other meaning of 0: the question failed, and the reason says why.
  EXPECT_EQ(fs.KeepsWriteOrder(WPath("missing").c_str()), 0);
  EXPECT_EQ(Name(Last().reason), "NotFound");
  EXPECT_EQ(fs.ListsWriteOrder(WPath("missing").c_str()), 0);
  EXPECT_EQ(Name(Last().reason), "NotFound");
}

// FAT and exFAT keep the order written; whether the listing on the same mount
// shows it is the driver's: the answer must agree with what the listing does.
TEST(PosixDrive, FatImagesKeepTheWriteOrderAndTheListingShowsItWhereTheAnswerSays) {
  REQUIRE_IMAGES();
  struct Case {
    qelvo::test::FsKind kind;
    Order expected;
  };
  const Case cases[] = {
      {qelvo::test::FsKind::exfat, {1, 1}},  // its own listing, put in the order read from the device
      {qelvo::test::FsKind::fat32, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qelvo::test::fsName(c.kind));
    qelvo::test::FatImage image = qelvo::test::FatImage::make(c.kind);
    image.mount();
    const std::string mp = image.mountPoint().string();
    image.fill({{"album/"}, {"album/a", "1"}, {"album/b", "2"}, {"album/c", "3"}, {"work/"}});
    // Asked of the mount point, a folder and a file, since each must lead to the same drive.
    for (const std::string& path : {mp, mp + "/album", mp + "/album/a"}) ExpectOrder(path, c.expected);

    // Out to the work folder, and back in the reverse order.
    for (const char* name : {"a", "b", "c"})
      ASSERT_TRUE(fs.MoveOneFile(U(mp + "/album/" + name).c_str(), U(mp + "/work/" + name).c_str()));
    for (const char* name : {"c", "b", "a"})
      ASSERT_TRUE(fs.MoveOneFile(U(mp + "/work/" + name).c_str(), U(mp + "/album/" + name).c_str()));
    std::vector<std::u16string> listed;
    for (const Entry& e : Enumerate(mp + "/album"))
      if (e.name != u"." && e.name != u"..") listed.push_back(e.name);
    const std::vector<std::u16string> written = {u"c", u"b", u"a"};
    // Compares two truths, not two lists: the listing must show the written order exactly when the
    // answer claims it. The row stays valid for a driver that is expected to answer 0.
    EXPECT_EQ(listed == written, c.expected.lists == 1);
    // Unmounted first, so readOrder sees what has reached the disk and not what a driver still
    // holds.
    image.unmount();
    EXPECT_EQ(image.readOrder()["/album/"], (std::vector<std::string>{"c", "b", "a"})) << "the disk keeps it";
  }
}

// Where the driver refuses RENAME_NOREPLACE, a move into one's own folder
// is a plain rename, and a move elsewhere still checks its target once the
// refusal is known.
TEST(PosixDrive, MovesIntoOwnFoldersWhereTheFlagIsRefused) {
  REQUIRE_IMAGES();
  for (qelvo::test::FsKind kind : {qelvo::test::FsKind::exfat, qelvo::test::FsKind::fat32}) {
    SCOPED_TRACE(qelvo::test::fsName(kind));
    qelvo::test::FatImage image = qelvo::test::FatImage::make(kind);
    image.mount();
    const std::string mp = image.mountPoint().string();
    image.fill({{"album/"}, {"album/a", "1"}, {"album/b", "2"}, {"file", "x"}, {"other", "y"}});
    const auto W = [&mp](const std::string& name) { return U(mp + "/" + name); };
    ASSERT_TRUE(fs.CreateFolder(W("work").c_str()));
    // b goes first, so the order checked on the disk at the end is neither alphabetical nor the
    // one the files had in album.
    for (const char* name : {"b", "a"})
      EXPECT_TRUE(fs.MoveIntoOwnFolder(W(std::string("album/") + name).c_str(), W(std::string("work/") + name).c_str()));
    EXPECT_EQ(ReadBytes(mp + "/work/a"), "1");
    EXPECT_EQ(ReadBytes(mp + "/work/b"), "2");
    EXPECT_FALSE(Exists(mp + "/album/a"));
    ExpectReasons({
        {"move onto a file", [&] { return fs.MoveOneFile(W("file").c_str(), W("other").c_str()); },
         FsError::Exists},
        {"own: a missing file", [&] { return fs.MoveIntoOwnFolder(W("missing").c_str(), W("work/c").c_str()); },
         FsError::NotFound},
        {"own: into a missing folder", [&] { return fs.MoveIntoOwnFolder(W("file").c_str(), W("gone/c").c_str()); },
         FsError::NotFound},
    });
    // The refused move onto "other" may not have replaced it, although a plain rename would have.
    EXPECT_EQ(ReadBytes(mp + "/other"), "y");
    image.unmount();
    EXPECT_EQ(image.readOrder()["/work/"], (std::vector<std::string>{"b", "a"}));
  }
}

TEST(PosixDrive, AFolderBoundElsewhereIsStillOnItsDrive) {
  REQUIRE_IMAGES();
  qelvo::test::FatImage image = qelvo::test::FatImage::makeExfat();
  image.mount();
  image.fill({{"album/"}, {"album/a", "1"}, {"album/b", "2"}, {"album/c", "3"}});
  const std::string bound = MakeTempFolder("/tmp");
  TreeRemover cleanup{bound};
  ASSERT_EQ(mount((image.mountPoint().string() + "/album").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0);
  // Declared last, so it is destroyed first: the bind mount goes before its folder is removed and
  // before the image below it is closed down.
  Unmounter unmount{bound};
  ExpectOrder(bound, {1, 1});
  // exfat-fuse itself lists the newest first; the order comes from the
  // device, found through the folder the bind mount shows.
  std::vector<std::u16string> listed;
  for (const Entry& e : Enumerate(bound))
    if (e.name != u"." && e.name != u"..") listed.push_back(e.name);
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

// The device behind a mount, as /proc/self/mountinfo names it.
std::string MountSource(const std::string& mountPoint) {
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    // The number of fields before the lone "-" varies, so the source cannot be taken by a fixed
    // index. It is counted from the dash: the file system type, then the source.
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() > 4 && f[4] == mountPoint && dash + 2 < f.end()) return *(dash + 2);
  }
  return "";
}

// Where the device does not hold what the driver lists (as when a driver has
// not written its changes yet), the listing stays the driver's and the answer
// says it does not show the order; the rest of the drive still reads the device.
TEST(PosixDrive, AFolderWhoseDeviceDisagreesWithTheDriverKeepsTheDriversListing) {
  REQUIRE_IMAGES();
  qelvo::test::FatImage image = qelvo::test::FatImage::makeExfat();
  image.mount();
  const std::string mp = image.mountPoint().string();
  image.fill({{"album/"}, {"album/alpha", "1"}, {"album/bravo", "2"}, {"album/charlie", "3"}, {"one"}, {"two"}});
  const auto names = [](const std::string& folder) {
    std::vector<std::u16string> listed;
    for (const Entry& e : Enumerate(folder))
      if (e.name != u"." && e.name != u"..") listed.push_back(e.name);
    return listed;
  };
  ASSERT_EQ(names(mp + "/album"), (std::vector<std::u16string>{u"alpha", u"bravo", u"charlie"}));
  ExpectOrder(mp + "/album", {1, 1});

  // "bravo" becomes "brawo" on the device alone: exfat-fuse keeps its own copy.
  const std::string device = MountSource(mp);
  ASSERT_FALSE(device.empty());
  std::string bytes = ReadBytes(device).value_or("");
  // The name as UTF-16LE. The length of 10 is given because the literal contains zero bytes, at
  // the first of which the string would otherwise end.
  const std::string utf16 = std::string("b\0r\0a\0v\0o\0", 10);
  const std::size_t at = bytes.find(utf16);
  ASSERT_NE(at, std::string::npos);
  const int fd = open(device.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Each letter takes two bytes, so the "v" stands at offset 3 * 2 = 6, and changing that one byte
  // is enough.
  ASSERT_EQ(pwrite(fd, "w", 1, static_cast<off_t>(at + 6)), 1);
  close(fd);

  // The drive still keeps the write order, but this folder's listing can no longer show it, as the
  // names on the device and from the driver do not match.
  ExpectOrder(mp + "/album", {1, 0});
  EXPECT_EQ(names(mp + "/album"), (std::vector<std::u16string>{u"charlie", u"bravo", u"alpha"}))
      << "the driver's own listing, newest first";
  ExpectOrder(mp, {1, 1});
  EXPECT_EQ(names(mp), (std::vector<std::u16string>{u"album", u"one", u"two"}));
}

// ----- entry information -----

constexpr int64_t kSecond = 1000000000;

TEST_F(PosixFs, EntryInfoRoundTripsWithoutFollowingLinks) {
  WriteBytes(Path("file"), "x");
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
  WriteBytes(Path("target"), "t");
  ASSERT_EQ(symlink("target", Path("link").c_str()), 0);
  // A time with a fraction, one before 1970, 1970 itself and one nanosecond after it. The negative
  // one is -15.25 s, which the system stores as -16 s plus 750000000 ns, so a conversion that
  // rounds towards zero would fail.
  const int64_t times[] = {1500000000 * kSecond + 123456789, -(15 * kSecond) - 250000000, 0, 1};
  for (const char* name : {"file", "folder", "link"}) {
    for (int64_t time : times) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(time));
      struct stat before;
      // Taken afresh in every round, since applying a time to the link must not reach the file it
      // points to.
      ASSERT_EQ(stat(Path("target").c_str(), &before), 0);
      // The attribute and the size of 99 are there to be ignored: the read below must report no
      // attributes and the real size.
      const EntryInfo wanted{time, kAttributeHidden, 1, 99};  // this file system keeps no attributes
      ASSERT_TRUE(fs.ApplyEntryInfo(WPath(name).c_str(), &wanted));
      EXPECT_EQ(Name(Last().reason), "None");
      // Filled with values that none of the rounds expects, so a field left unset by the read is
      // noticed.
      EntryInfo read{-1, 0xFFFF, 7, 12345};
      ASSERT_TRUE(fs.ReadEntryInfo(WPath(name).c_str(), &read));
      EXPECT_EQ(read.modified, time);
      // The link's own size (its target's name), a file's bytes, nothing for a folder.
      EXPECT_EQ(read.size, std::string(name) == "folder" ? 0u : std::string(name) == "link" ? 6u : 1u);
      EXPECT_EQ(read.hasAttributes, 0);
      EXPECT_EQ(read.attributes, 0u);
      struct stat info;
      ASSERT_EQ(lstat(Path(name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mtim.tv_sec * kSecond + info.st_mtim.tv_nsec, time);
      struct stat after;
      ASSERT_EQ(stat(Path("target").c_str(), &after), 0);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "the link's target is not touched";
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
  }
  EntryInfo info{};
  EXPECT_FALSE(fs.ReadEntryInfo(WPath("missing").c_str(), &info));
  EXPECT_EQ(Name(Last().reason), "NotFound");
  EXPECT_FALSE(fs.ApplyEntryInfo(WPath("missing").c_str(), &info));
  EXPECT_EQ(Name(Last().reason), "NotFound");
}

// On FAT the time has 2-second steps, on exFAT through exfat-fuse whole
// seconds: the times here are even seconds. FUSE drivers tell no attributes.
TEST(PosixDrive, EntryInfoSurvivesASaveAndARemountOnImages) {
  REQUIRE_IMAGES();
  for (qelvo::test::FsKind kind : {qelvo::test::FsKind::exfat, qelvo::test::FsKind::fat32}) {
    SCOPED_TRACE(qelvo::test::fsName(kind));
    qelvo::test::FatImage image = qelvo::test::FatImage::make(kind);
    image.mount();
    const std::string mp = image.mountPoint().string();
    image.fill({{"album/"}, {"album/song", "bytes"}, {"album/inner/"}, {"work/"}});
    const int64_t folderTime = 1000000000 * kSecond;
    const int64_t fileTime = 1234567890 * kSecond;
    const EntryInfo folderInfo{folderTime, kAttributeArchive, 1, 0};
    const EntryInfo fileInfo{fileTime, 0, 0, 0};
    ASSERT_TRUE(fs.ApplyEntryInfo(U(mp + "/album").c_str(), &folderInfo));
    ASSERT_TRUE(fs.ApplyEntryInfo(U(mp + "/album/song").c_str(), &fileInfo));
    ASSERT_TRUE(fs.ApplyEntryInfo(U(mp + "/album/inner").c_str(), &fileInfo));

    // A save moves the entries out and back in, which stamps the folder (and,
    // on fusefat, on disk, each entry moved); it puts back what it read first.
    const char* const names[] = {"album", "album/song", "album/inner"};
    EntryInfo saved[3];
    // Has to come before the moves, because moving an entry out of a folder or into it changes the
    // folder's own modification time.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(fs.ReadEntryInfo(U(mp + "/" + names[i]).c_str(), &saved[i]));
    EXPECT_EQ(saved[0].modified, folderTime);
    EXPECT_EQ(saved[0].hasAttributes, 0);
    for (const char* name : {"song", "inner"})
      ASSERT_TRUE(fs.MoveOneFile(U(mp + "/album/" + name).c_str(), U(mp + "/work/" + name).c_str()));
    for (const char* name : {"inner", "song"})
      ASSERT_TRUE(fs.MoveOneFile(U(mp + "/work/" + name).c_str(), U(mp + "/album/" + name).c_str()));
    // Applied only after the last move: one more move afterwards would stamp the folder again.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(fs.ApplyEntryInfo(U(mp + "/" + names[i]).c_str(), &saved[i]));

    // After a new mount the times must come from the image, not from what the driver or the kernel
    // remembered.
    image.unmount();
    image.mount();
    struct Expect {
      const char* path;
      int64_t time;
    };
    for (const Expect& e : {Expect{"/album", folderTime}, Expect{"/album/song", fileTime},
                            Expect{"/album/inner", fileTime}}) {
      SCOPED_TRACE(e.path);
      EntryInfo read{};
      ASSERT_TRUE(fs.ReadEntryInfo(U(mp + e.path).c_str(), &read));
      EXPECT_EQ(read.modified, e.time);
    }
  }
}

// Copies and moves across drives keep the modification time, onto FAT too.
TEST(PosixDrive, CopiesOntoImagesKeepTheTime) {
  REQUIRE_IMAGES();
  const std::string local = MakeTempFolder("/tmp");
  TreeRemover cleanup{local};
  const struct timespec times[2] = {{1100000000, 0}, {1100000000, 0}};
  for (qelvo::test::FsKind kind : {qelvo::test::FsKind::exfat, qelvo::test::FsKind::fat32}) {
    SCOPED_TRACE(qelvo::test::fsName(kind));
    qelvo::test::FatImage image = qelvo::test::FatImage::make(kind);
    image.mount();
    const std::string mp = image.mountPoint().string();
    // Made anew for each kind of image, because the two moves take their sources away.
    for (const char* name : {"copied", "moved", "replacing"}) {
      WriteBytes(local + "/" + name, Pattern(70000, 1));
      ASSERT_EQ(utimensat(AT_FDCWD, (local + "/" + name).c_str(), times, 0), 0);
    }
    // Gives the third file something to replace. The other two go to names that are still free.
    image.fill({{"replacing", "old"}});
    ASSERT_TRUE(fs.CopyOneFile(U(local + "/copied").c_str(), U(mp + "/copied").c_str()));
    ASSERT_TRUE(fs.MoveFileReplace(U(local + "/moved").c_str(), U(mp + "/moved").c_str()));
    ASSERT_TRUE(fs.MoveFileReplace(U(local + "/replacing").c_str(), U(mp + "/replacing").c_str()));
    image.unmount();
    image.mount();
    for (const char* name : {"copied", "moved", "replacing"}) {
      SCOPED_TRACE(name);
      struct stat info;
      ASSERT_EQ(stat((mp + "/" + name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mtim.tv_sec, times[1].tv_sec);
      EXPECT_EQ(ReadBytes(mp + "/" + name), Pattern(70000, 1));
    }
  }
}

// ----- the cluster size -----

TEST(PosixDrive, ClusterSizeIsTheImagesAllocationUnit) {
  REQUIRE_IMAGES();
  struct Case {
    qelvo::test::FsKind kind;
    int clusterBytes;
    int sizeMiB;  // FAT32 needs 65525 clusters
  };
  // The FAT32 sizes follow from that minimum: 40 MiB in clusters of 512 bytes give 81920, and 300
  // MiB in clusters of 4096 give 76800, so both stay above it after the tables have taken their
  // share.
  const Case cases[] = {
      {qelvo::test::FsKind::exfat, 4096, 16},
      {qelvo::test::FsKind::exfat, 32768, 64},
      {qelvo::test::FsKind::fat32, 512, 40},
      {qelvo::test::FsKind::fat32, 4096, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(qelvo::test::fsName(c.kind)) + " " + std::to_string(c.clusterBytes));
    OwnImage image(c.kind, c.clusterBytes, c.sizeMiB);
    ASSERT_TRUE(image.Mount());
    ASSERT_EQ(mkdir((image.mountPoint() + "/sub").c_str(), 0777), 0);
    // A subfolder must give the same answer as the mount point, since the size belongs to the
    // drive.
    for (const std::string& path : {image.mountPoint(), image.mountPoint() + "/sub"}) {
      uint32_t bytes = 0;
      ASSERT_TRUE(fs.ClusterSize(U(path).c_str(), &bytes)) << path;
      EXPECT_EQ(bytes, uint32_t(c.clusterBytes)) << path;
      EXPECT_EQ(Name(Last().reason), "None");
    }
    image.Unmount();
  }
}

TEST_F(PosixFs, ClusterSizeOfOtherDrives) {
  uint32_t bytes = 0;
  ASSERT_TRUE(fs.ClusterSize(U(root).c_str(), &bytes));
  EXPECT_GE(bytes, 512u);
  // A power of two has a single bit set, so clearing its lowest one leaves nothing: 4096 & 4095 is
  // 0. Zero would pass as well, which the check for at least 512 rules out.
  EXPECT_EQ(bytes & (bytes - 1), 0u) << "a power of two";
  EXPECT_FALSE(fs.ClusterSize(WPath("missing").c_str(), &bytes));
  EXPECT_EQ(Name(Last().reason), "NotFound");
}

}  // namespace
