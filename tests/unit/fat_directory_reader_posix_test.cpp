// The reader of directories from a volume's own bytes, on images made by
// mkfs.fat and mkfs.exfat and filled by mtools or through a mount, against
// readers that are not ours: fatsort -l (order), mdir (FAT names as Linux
// shows them).
#include "platform/posix/fat_directory_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/fat_image.h"
#include "support/script_run.h"
#include "support/require_images.h"

namespace {

namespace fs = std::filesystem;
using qelvo::test::DiskOrder;
using qelvo::test::FsKind;

// The UTF-8 locale lets the tools take and print names such as 日本語の名前.mp3 unchanged;
// MTOOLS_SKIP_CHECK keeps mtools from refusing an image over its geometry.
const std::vector<std::string> kToolEnv = {"LC_ALL=C.UTF-8", "MTOOLS_SKIP_CHECK=1"};

// A failed run is reported but does not stop the test: whatever the tool printed is still
// returned. argv must hold at least the program's name.
std::string RunTool(const std::vector<std::string>& argv) {
  qelvo::test::ProcessRequest request;
  request.argv = argv;
  request.env = kToolEnv;
  const qelvo::test::ProcessResult r = qelvo::test::runProcess(request);
  EXPECT_TRUE(r.ok()) << argv[0] << " " << argv.back() << ": " << r.out << r.err;
  return r.out;
}

// An image file opened only for reading.
class ImageReader {
 public:
  // Close-on-exec keeps the descriptor out of tools started meanwhile. If the open fails, fd_ is
  // negative and the reads made through it fail, which is how the tests learn of it.
  explicit ImageReader(const fs::path& image) : fd_(open(image.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ImageReader() {
    if (fd_ >= 0) close(fd_);
  }
  // The returned function holds the descriptor's number, not this object, so it must not be used
  // once the ImageReader is gone. pread leaves no file position behind, so reads may come in any
  // order. A short read counts as failure: 512 bytes asked for 100 bytes before the end of the
  // image yields false.
  VolumeReader Reader() const {
    return [fd = fd_](uint64_t offset, void* buffer, std::size_t size) {
      return pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    };
  }

 private:
  int fd_;
};

// Every folder of the volume, walked through the reader alone.
void Walk(const VolumeReader& read, const RawVolume& volume, std::vector<std::string>* path, DiskOrder* order) {
  std::vector<RawEntry> entries;
  std::string key = "/";
  // The path {"Sub", "deeper"} becomes the key "/Sub/deeper/", and the root stays "/"; the
  // listings compared with this order must use the same form.
  for (const std::string& name : *path) key += name + "/";
  // The assertion leaves this call alone; the caller goes on and takes its name off the path
  // again.
  ASSERT_TRUE(ReadRawDirectory(read, volume, *path, &entries)) << key;
  // Indexing creates the key even when the folder is empty, so empty folders appear in the order
  // too. The names are all stored before the walk goes deeper and adds keys of its own.
  std::vector<std::string>& names = (*order)[key];
  for (const RawEntry& entry : entries) names.push_back(entry.name);
  for (const RawEntry& entry : entries) {
    if (!entry.folder) continue;
    // One path is shared by the whole walk, so each push needs its pop before the next sibling is
    // read.
    path->push_back(entry.name);
    Walk(read, volume, path, order);
    path->pop_back();
  }
}

// The ImageReader stays in scope until the walk is over, because the reader function borrows its
// descriptor.
DiskOrder ReadAll(const fs::path& image, RawFormat* format) {
  ImageReader file(image);
  const VolumeReader read = file.Reader();
  RawVolume volume;
  DiskOrder order;
  EXPECT_TRUE(ReadRawVolume(read, &volume));
  *format = volume.format;
  std::vector<std::string> path;
  Walk(read, volume, &path, &order);
  return order;
}

// Changes ASCII letters alone. The bytes of other UTF-8 characters lie outside a to z, so
// "ÄÖü.txt" becomes "ÄÖü.TXT".
std::string Capitalised(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// fatsort prints short names (and the paths of folders so named) in capitals
// whatever their case bits say.
DiskOrder Capitalised(const DiskOrder& order) {
  DiskOrder capitalised;
  for (const auto& [folder, names] : order) {
    // Keys are folded like names, so "/Sub/deeper/" becomes "/SUB/DEEPER/" and meets the same
    // folder in the other listing.
    std::vector<std::string>& into = capitalised[Capitalised(folder)];
    for (const std::string& name : names) into.push_back(Capitalised(name));
  }
  return capitalised;
}

// ----- FAT images filled by mtools -----

struct Step {
  enum Kind { Folder, File, Remove } kind;
  std::string path;  // below the root, '/'-separated
};

// Numbers run from 1 without padding, so track n is at index n - 1 while nothing has been removed.
// The folder must have been made by an earlier step.
std::vector<Step> ManyFiles(const std::string& folder, int count) {
  std::vector<Step> steps;
  for (int i = 1; i <= count; ++i) steps.push_back({Step::File, folder + "/Track number " + std::to_string(i) + " long.mp3"});
  return steps;
}

// Created in this order; neither alphabetical nor folders first.
std::vector<Step> FatSteps() {
  std::vector<Step> steps = {
      {Step::File, "readme.txt"},  // 8.3 with the lower-case bits
      {Step::File, "UPPER.TXT"},
      {Step::File, "Long file name number one.mp3"},
      {Step::Folder, "Sub"},
      {Step::File, "日本語の名前.mp3"},
      {Step::File, "gone.txt"},
      {Step::File, "after.txt"},
      {Step::Remove, "gone.txt"},  // a deleted entry, then a short name that takes its slot
      {Step::File, "HOLE.TXT"},
      {Step::File, "Mixed.Txt"},
      {Step::File, "Sub/ÄÖü.txt"},
      {Step::Folder, "Sub/deeper"},
      {Step::File, "Sub/deeper/x.bin"},
      {Step::Folder, "Big"},
      {Step::File, "zz.last"},
  };
  // Each of these names needs two long-name slots and a short one, 96 bytes, so 60 files take 5760
  // bytes: three clusters of 2048 bytes, or twelve of 512.
  for (const Step& step : ManyFiles("Big", 60)) steps.push_back(step);  // spans clusters
  // Frees three slots in the middle of the folder. The next name needs one slot and lands there,
  // at index 6, and the folder is back at 60 entries.
  steps.push_back({Step::Remove, "Big/Track number 7 long.mp3"});
  steps.push_back({Step::File, "Big/short.mp3"});
  return steps;
}

// Runs one tool per step, so entries are stored in the order of the steps. Every file gets the
// same small content, since names and order are what the tests compare.
void FillWithMtools(const fs::path& image, const std::vector<Step>& steps) {
  const fs::path content = image.parent_path() / "content";
  std::ofstream(content) << "bytes";
  for (const Step& step : steps) {
    const std::string target = "::/" + step.path;
    switch (step.kind) {
      case Step::Folder: RunTool({"mmd", "-i", image, target}); break;
      case Step::File: RunTool({"mcopy", "-i", image, content, target}); break;
      case Step::Remove: RunTool({"mdel", "-i", image, target}); break;
    }
  }
}

struct FatCase {
  const char* name;
  std::vector<std::string> mkfs;  // the image's path is added last
  int sizeMiB;
  RawFormat format;
};

std::ostream& operator<<(std::ostream& os, const FatCase& c) { return os << c.name; }

class FatReaderTest : public ::testing::TestWithParam<FatCase> {};

TEST_P(FatReaderTest, EveryFolderInTheOrderAndWithTheNamesOfReadersThatAreNotOurs) {
  const FatCase& c = GetParam();
  const fs::path folder = fs::temp_directory_path() / ("qelvo-reader-" + std::to_string(getpid()) + "-" + c.name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path image = folder / "volume.img";
  // The comma expression creates the empty file and yields its path, because resize_file needs a
  // file that exists. The size is widened before the shift: 4 MiB gives 4194304 bytes.
  fs::resize_file((std::ofstream(image), image), uint64_t(c.sizeMiB) << 20);
  std::vector<std::string> mkfs = c.mkfs;
  mkfs.push_back(image);
  RunTool(mkfs);
  FillWithMtools(image, FatSteps());

  RawFormat format;
  const DiskOrder ours = ReadAll(image, &format);
  EXPECT_EQ(format, c.format);
  // mdir is compared as it is, case included; the comparison with fatsort folds both sides and so
  // proves the order alone.
  const DiskOrder mdir = qelvo::test::parseMdirListing(RunTool({"mdir", "-/", "-b", "-i", image, "::/"}));
  EXPECT_EQ(ours, mdir) << "mdir: names as Linux shows them, in stored order";
  const DiskOrder fatsort = qelvo::test::parseFatsortListing(RunTool({"fatsort", "-l", image}));
  EXPECT_EQ(Capitalised(ours), Capitalised(fatsort)) << "fatsort -l: the stored order";

  // The cases the steps were made for, named.
  const std::vector<std::string>& root = ours.at("/");
  const std::vector<std::string> rootExpected = {"readme.txt", "UPPER.TXT", "Long file name number one.mp3", "Sub",
                                                 "日本語の名前.mp3", "HOLE.TXT", "after.txt", "Mixed.Txt", "Big",
                                                 "zz.last"};
  EXPECT_EQ(root, rootExpected) << "no volume label, no deleted entry; the hole taken by HOLE.TXT";
  ASSERT_EQ(ours.at("/Big/").size(), 60u);
  EXPECT_EQ(ours.at("/Big/")[6], "short.mp3") << "a short name in the deleted long name's slots";
  EXPECT_EQ(ours.at("/Big/").back(), "Track number 60 long.mp3");
  EXPECT_EQ(ours.at("/Sub/deeper/"), std::vector<std::string>{"x.bin"});
  fs::remove_all(folder);
}

// The cluster count fits each type: 4 MiB in 2 KiB clusters gives about 2048, 16 MiB about 8192,
// and 40 MiB in 512-byte clusters about 81920. A change of size or cluster must stay within the
// type's range. The label puts an entry in the root that the reader has to skip.
const FatCase kFatCases[] = {
    // Small clusters: the big folder spans several.
    {"fat12", {"mkfs.fat", "-F", "12", "-s", "4", "-n", "LABEL"}, 4, RawFormat::Fat12},
    {"fat16", {"mkfs.fat", "-F", "16", "-s", "4", "-n", "LABEL"}, 16, RawFormat::Fat16},
    {"fat32", {"mkfs.fat", "-F", "32", "-s", "1", "-n", "LABEL"}, 40, RawFormat::Fat32},
};

INSTANTIATE_TEST_SUITE_P(Images, FatReaderTest, ::testing::ValuesIn(kFatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- exFAT, filled through exfat-fuse -----

TEST(ExfatReader, EveryFolderInTheOrderFatsortReads) {
  REQUIRE_IMAGES();
  qelvo::test::FatImage image = qelvo::test::FatImage::makeExfat(8);
  image.mount();
  std::vector<qelvo::test::FillEntry> entries = {
      {"Zeta/"}, {"b.txt", "x"}, {"日本語フォルダ/"}, {"日本語フォルダ/曲 02.mp3", "x"}, {"gone.txt", "x"},
      {"Alpha/"}, {"Zeta/Ünïcödé 🎵/"}, {"Zeta/Ünïcödé 🎵/a"}, {"A rather long ASCII name of many parts.mp3"},
      {"after"}, {"Big/"}};
  for (int i = 1; i <= 80; ++i) entries.push_back({"Big/Track number " + std::to_string(i) + " long.mp3", "x"});
  image.fill(entries);
  // The freed sets are refilled below: "new" needs as many slots as "gone.txt" did, and "x" fits
  // where track 3 was, hence index 2 and still 80 entries.
  fs::remove(image.mountPoint() / "gone.txt");
  fs::remove(image.mountPoint() / "Big/Track number 3 long.mp3");
  image.fill({{"new"}, {"Big/x"}});
  // The image is read directly afterwards, so what the mounted driver still holds must be written
  // out first.
  image.unmount();

  RawFormat format;
  const DiskOrder ours = ReadAll(image.image(), &format);
  EXPECT_EQ(format, RawFormat::Exfat);
  EXPECT_EQ(ours, image.readOrder());
  EXPECT_EQ(ours.at("/"), (std::vector<std::string>{"Zeta", "b.txt", "日本語フォルダ", "new", "Alpha",
                                                     "A rather long ASCII name of many parts.mp3", "after", "Big"}))
      << "the label, bitmap and up-case entries skipped; the deleted set's slots taken by the next entry";
  EXPECT_EQ(ours.at("/Big/").size(), 80u);
  EXPECT_EQ(ours.at("/Big/")[2], "x");
}

// ----- what the reader refuses -----

TEST(RawVolumeReader, RefusesWhatIsNotAFatOrExfatVolume) {
  const std::vector<unsigned char> zeros(4096, 0);
  // Serves reads from memory and refuses any that would run past the 4096 bytes.
  const VolumeReader read = [&zeros](uint64_t offset, void* buffer, std::size_t size) {
    if (offset + size > zeros.size()) return false;
    std::copy(zeros.begin() + offset, zeros.begin() + offset + size, static_cast<unsigned char*>(buffer));
    return true;
  };
  RawVolume volume;
  EXPECT_FALSE(ReadRawVolume(read, &volume));
  const VolumeReader failing = [](uint64_t, void*, std::size_t) { return false; };
  EXPECT_FALSE(ReadRawVolume(failing, &volume));
}

TEST(RawVolumeReader, AMissingFolderIsNotRead) {
  const fs::path folder = fs::temp_directory_path() / ("qelvo-reader-missing-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path image = folder / "volume.img";
  fs::resize_file((std::ofstream(image), image), 4u << 20);
  RunTool({"mkfs.fat", "-F", "12", image});
  FillWithMtools(image, {{Step::Folder, "Sub"}, {Step::File, "file.txt"}});
  ImageReader file(image);
  RawVolume volume;
  ASSERT_TRUE(ReadRawVolume(file.Reader(), &volume));
  std::vector<RawEntry> entries;
  EXPECT_FALSE(ReadRawDirectory(file.Reader(), volume, {"Missing"}, &entries));
  EXPECT_FALSE(ReadRawDirectory(file.Reader(), volume, {"file.txt"}, &entries)) << "a file is no folder";
  EXPECT_TRUE(ReadRawDirectory(file.Reader(), volume, {"Sub"}, &entries));
  // A new FAT folder still stores "." and "..", so an empty result shows that the reader leaves
  // them out.
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(ReadRawDirectory(file.Reader(), volume, {"SUB"}, &entries)) << "looked up ignoring case, as drivers do";
  fs::remove_all(folder);
}

}  // namespace
