// Real FAT32 and exFAT images for end-to-end tests: made in a fresh folder
// under /tmp, mounted through the FUSE drivers (needs root and /dev/fuse),
// filled in a known order, and read back with readers that are not ours.
// A FatImage unmounts, detaches and deletes everything it made when destroyed.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelvo::test {

// fat12 and fat16 get 32 KiB clusters: fusefat writes a FAT12/16 folder
// larger than one cluster wrongly.
enum class FsKind { exfat, fat32, fat12, fat16 };
const char* fsName(FsKind kind);

// Root and /dev/fuse present; otherwise false with the reason in why.
bool canMountImages(std::string* why);

// One entry to create: a '/'-separated path relative to the root, a folder
// when it ends in '/'; a file gets contents.
struct FillEntry {
  FillEntry(std::string p, std::string c = {}) : path(std::move(p)), contents(std::move(c)) {}
  std::string path;
  std::string contents;
};

// Folder path -> the names in it, in on-disk order. Folder paths are "/" for
// the root and "/A/b c/" below it; "." and ".." are never listed.
using DiskOrder = std::map<std::string, std::vector<std::string>>;

// The parsers of the two readers' listings (exposed so they can be checked on their own).
DiskOrder parseFatsortListing(std::string_view text);  // fatsort -l IMG
DiskOrder parseMdirListing(std::string_view text);     // mdir -/ -b -i IMG ::/

int folderCount(const DiskOrder& order);  // the root included
int fileCount(const DiskOrder& order);    // entries that are not folders
// The folders in pre-order (a folder before its subfolders, siblings in
// on-disk order), as (depth, name); the root comes first with depth 0 and name "".
std::vector<std::pair<int, std::string>> folderPreorder(const DiskOrder& order);

struct CheckResult {
  bool clean = false;
  std::string output;
};

class FatImage {
 public:
  // sizeMiB: exFAT at least 1; FAT32 at least 33 (the image gets 512-byte clusters so
  // it has the cluster count FAT32 needs). Throws std::runtime_error on failure.
  static FatImage makeExfat(int sizeMiB = 64);
  static FatImage makeFat32(int sizeMiB = 40);
  // FAT12 at most 127 MiB, FAT16 at least 129 MiB; rootEntries as mkfs.fat -r.
  static FatImage makeSmallFat(FsKind kind, int rootEntries = 512);
  // Either of the two, each at its default size when sizeMiB is 0.
  static FatImage make(FsKind kind, int sizeMiB = 0);

  FatImage(FatImage&& other) noexcept;
  FatImage& operator=(FatImage&&) = delete;
  FatImage(const FatImage&) = delete;
  ~FatImage();

  FsKind kind() const { return kind_; }
  const std::filesystem::path& folder() const { return folder_; }  // the temporary folder
  const std::filesystem::path& image() const { return image_; }
  const std::filesystem::path& mountPoint() const { return mountPoint_; }  // no trailing '/'
  bool mounted() const { return driverPid_ > 0; }

  // Mounts and returns once the mount is visible; throws when it does not come up.
  void mount();
  // Unmounts, waits for the driver to exit and detaches the loop device.
  void unmount();
  // The drive pulled out: the driver is killed where it is, without writing
  // anything more, and the mount is dropped.
  void pull();

  // Creates the entries through the mount, one after another in the given
  // order; a parent must exist (or come earlier in the list).
  void fill(const std::vector<FillEntry>& entries);

  // The on-disk order read from the unmounted image by fatsort -l.
  DiskOrder readOrder() const;
  // The same from mdir (FAT32 only).
  DiskOrder readOrderMdir() const;
  // fsck.exfat -n / fsck.fat -n on the unmounted image.
  CheckResult check() const;

 private:
  FatImage(FsKind kind, int sizeMiB, int rootEntries = 512);
  void requireUnmounted(const char* what) const;
  void releaseMount() noexcept;  // kills the driver, drops the mount, detaches the loop device

  FsKind kind_;
  std::filesystem::path folder_, image_, mountPoint_, log_;
  std::string loopDevice_;
  pid_t driverPid_ = -1;
};

}  // namespace qelvo::test
