/*
 * Makes FAT and exFAT image files with the mkfs tools, mounts them through a FUSE driver process,
 * creates entries through that mount and reads their order back with outside tools. The two
 * parsers turn a tool's listing into a DiskOrder, and the counting and pre-order helpers work on
 * that map alone. In FatImage the driver's pid is the mounted state: mount sets it, and unmount,
 * pull or a failed mount puts it back to -1. The usual path is construct, mount, fill, unmount,
 * then read or check; the reading calls refuse a mounted image, since the driver writes its last
 * data only on its way out.
 */
#include "tests/support/fat_image.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/script_run.h"

namespace fs = std::filesystem;

namespace qelvo::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The readers print names in the locale's encoding and warn under plain C.
const std::vector<std::string> kUtf8Env = {"LC_ALL=C.UTF-8"};

// For error text only: arguments are not quoted, so one holding a space looks like two.
std::string joinArgs(const std::vector<std::string>& argv) {
  std::string s;
  for (const std::string& a : argv) s += (s.empty() ? "" : " ") + a;
  return s;
}

// Runs a tool to its end and throws, with its output, unless it succeeded.
ProcessResult runTool(const std::vector<std::string>& argv, bool mustSucceed = true) {
  ProcessRequest request;
  request.argv = argv;
  request.env = kUtf8Env;
  ProcessResult r = runProcess(request);
  // With mustSucceed false the caller judges the result itself, as unmount does for its retries
  // and check for what fsck finds.
  if (mustSucceed && !r.ok())
    throw std::runtime_error(joinArgs(argv) + " failed (exit " + std::to_string(r.exitCode) + ")\n" + r.out + r.err);
  return r;
}

// Only the end is trimmed. The line feed after losetup's device name would otherwise become part
// of the path given to the driver.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// Mount points in /proc/self/mountinfo write space, tab, line feed and backslash as \ooo.
std::string unescapeMountinfo(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Three more characters must follow the backslash, so one too near the end is copied as it
    // stands.
    const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                       std::all_of(field.begin() + i + 1, field.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; });
    if (octal) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. The loop's own ++i steps over the fourth
      // character.
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Asks the kernel's table and not the folder, so it still answers when the driver behind the mount
// is dead. The fifth field is the mount point and is compared as plain text, so the path must be
// spelled as the kernel lists it. If the table can't be opened the answer is false.
bool isMounted(const fs::path& mountPoint) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string f;
    for (int i = 0; i < 5 && fields >> f; ++i) {
      if (i == 4 && unescapeMountinfo(f) == mountPoint.string()) return true;
    }
  }
  return false;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds interval = 10ms) {
  const auto deadline = Clock::now() + limit;
  // The condition is tested before the clock, so it runs at least once even with a limit of zero.
  // The limit does not cut short a condition that is itself slow.
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

// True once pid has exited (and is reaped); false when it still runs after limit.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr) {
  int s = 0;
  const bool exited = waitUntil(
      [&] {
        // WNOHANG returns 0 while the child runs, which leaves the time limit to waitUntil. ECHILD
        // means there is no such child left to wait for; that counts as exited, and the status
        // then stays 0.
        const pid_t w = waitpid(pid, &s, WNOHANG);
        return w == pid || (w < 0 && errno == ECHILD);
      },
      limit);
  if (status) *status = s;
  return exited;
}

// A missing file gives an empty string, so this can be used in an error message before any log
// exists.
std::string tail(const fs::path& file, size_t bytes = 2000) {
  std::ifstream in(file, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.size() > bytes ? "..." + all.substr(all.size() - bytes) : all;
}

// "/A/" and "b" give "/A/b/", the key form of DiskOrder. Whether that key exists is how the
// helpers below tell a folder from a file.
std::string childKey(const std::string& folderKey, const std::string& name) { return folderKey + name + "/"; }

}  // namespace

const char* fsName(FsKind kind) {
  switch (kind) {
    case FsKind::exfat: return "exFAT";
    case FsKind::fat12: return "FAT12";
    case FsKind::fat16: return "FAT16";
    case FsKind::fat32: break;
  }
  return "FAT32";
}

bool canMountImages(std::string* why) {
  std::string reason;
  if (geteuid() != 0)
    reason = "mounting FAT images needs root";
  else if (access("/dev/fuse", R_OK | W_OK) != 0)
    reason = "/dev/fuse is missing or not usable";
  if (why) *why = reason;
  return reason.empty();
}

DiskOrder parseFatsortListing(std::string_view text) {
  // "File system: X.", a blank line, then per folder: its path ("/", "/A/"),
  // its entries one a line, a blank line.
  DiskOrder order;
  // Null between blocks, when the next line may be a folder's path; otherwise the list that entry
  // lines are added to.
  std::vector<std::string>* current = nullptr;
  for (const std::string& line : splitLines(text)) {
    if (line.empty()) {
      current = nullptr;
    } else if (!current) {
      // The "File system" line fails this test and is passed over. Using order[line] creates the
      // key at once, so an empty folder is kept too.
      if (line.front() == '/' && line.back() == '/') current = &order[line];
    } else if (line != "." && line != "..") {
      current->push_back(line);
    }
  }
  return order;
}

DiskOrder parseMdirListing(std::string_view text) {
  // One path a line, "::/A/x" for a file, "::/A/" for a folder; each folder's
  // own entries come together and in its order.
  DiskOrder order;
  // The root gets its key even when the listing is empty.
  order["/"];
  for (const std::string& line : splitLines(text)) {
    if (line.rfind("::/", 0) != 0) continue;
    // "::/A/x" becomes "/A/x", then parent "/A/" and name "x". "::/A/" loses its last slash first
    // and gives parent "/" and name "A". "::/" itself ends with an empty name and is skipped.
    std::string path = line.substr(2);
    const bool folder = path.size() > 1 && path.back() == '/';
    if (folder) path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string parent = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") continue;
    order[parent].push_back(name);
    // Without this an empty folder would have no key and count as a file.
    if (folder) order[path + "/"];
  }
  return order;
}

int folderCount(const DiskOrder& order) { return static_cast<int>(order.size()); }

// With "/" holding A and x, and "/A/" holding y, A is skipped because "/A/" is a key, and the
// result is 2.
int fileCount(const DiskOrder& order) {
  int files = 0;
  for (const auto& [folder, names] : order)
    for (const std::string& name : names)
      if (!order.contains(childKey(folder, name))) ++files;
  return files;
}

std::vector<std::pair<int, std::string>> folderPreorder(const DiskOrder& order) {
  std::vector<std::pair<int, std::string>> out;
  // A std::function, so that the lambda can call itself by name. With "/" holding B, x, A and
  // "/B/" holding C, the result is (0, ""), (1, "B"), (2, "C"), (1, "A").
  std::function<void(const std::string&, int)> walk = [&](const std::string& key, int depth) {
    const auto it = order.find(key);
    if (it == order.end()) return;
    for (const std::string& name : it->second) {
      const std::string child = childKey(key, name);
      if (!order.contains(child)) continue;
      out.emplace_back(depth + 1, name);
      walk(child, depth + 1);
    }
  };
  out.emplace_back(0, "");
  walk("/", 0);
  return out;
}

FatImage::FatImage(FsKind kind, int sizeMiB, int rootEntries) : kind_(kind) {
  // 32 MiB is 65536 sectors, only 11 more than the clusters needed, which leaves no room for the
  // FATs; 33 MiB is 67584. The size checks come before the folder is made, so they have nothing to
  // undo.
  if (kind == FsKind::fat32 && sizeMiB < 33)
    throw std::runtime_error("a FAT32 image needs at least 33 MiB here (65525 clusters of 512 bytes)");
  if (sizeMiB < 1) throw std::runtime_error("image size must be at least 1 MiB");
  // mkdtemp writes the final name into this array, so it can't be a string literal. The folder it
  // makes has mode 0700.
  char tmpl[] = "/tmp/qelvo-img-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  folder_ = tmpl;
  chmod(tmpl, 0755);  // so a test can run the program as another user
  image_ = folder_ / "image.img";
  mountPoint_ = folder_ / "mnt";
  log_ = folder_ / "driver.log";
  try {
    fs::create_directory(mountPoint_);
    std::ofstream(image_).close();
    // The cast comes before the shift because 2048 MiB would already overflow a 32-bit int. The
    // file grows without its bytes being written.
    fs::resize_file(image_, static_cast<uintmax_t>(sizeMiB) << 20);
    if (kind == FsKind::exfat)
      runTool({"mkfs.exfat", image_.string()});
    else if (kind == FsKind::fat12 || kind == FsKind::fat16)
      // -a: the root keeps the entries asked for, not as many as fill a cluster.
      runTool({"mkfs.fat", "-F", kind == FsKind::fat12 ? "12" : "16", "-s", "64", "-a", "-r",
               std::to_string(rootEntries), image_.string()});
    else
      // No volume label (the driver would show it as a file); 512-byte clusters.
      runTool({"mkfs.fat", "-F", "32", "-s", "1", image_.string()});
  } catch (...) {
    // A destructor does not run for an object whose constructor threw, so the folder is removed
    // here.
    std::error_code ec;
    fs::remove_all(folder_, ec);
    throw;
  }
}

FatImage FatImage::makeExfat(int sizeMiB) { return FatImage(FsKind::exfat, sizeMiB); }
FatImage FatImage::makeFat32(int sizeMiB) { return FatImage(FsKind::fat32, sizeMiB); }

FatImage FatImage::makeSmallFat(FsKind kind, int rootEntries) {
  if (kind != FsKind::fat12 && kind != FsKind::fat16) throw std::runtime_error("makeSmallFat makes FAT12 or FAT16");
  // With 32 KiB clusters 64 MiB holds at most 2048 of them, below the FAT12 limit of 4085, and 160
  // MiB about 5120, above it.
  return FatImage(kind, kind == FsKind::fat12 ? 64 : 160, rootEntries);
}

FatImage FatImage::make(FsKind kind, int sizeMiB) {
  // sizeMiB is not used for these two; they take the fixed sizes of makeSmallFat.
  if (kind == FsKind::fat12 || kind == FsKind::fat16) return makeSmallFat(kind);
  if (sizeMiB > 0) return FatImage(kind, sizeMiB);
  return kind == FsKind::exfat ? makeExfat() : makeFat32();
}

FatImage::FatImage(FatImage&& other) noexcept
    : kind_(other.kind_),
      folder_(std::move(other.folder_)),
      image_(std::move(other.image_)),
      mountPoint_(std::move(other.mountPoint_)),
      log_(std::move(other.log_)),
      loopDevice_(std::move(other.loopDevice_)),
      driverPid_(other.driverPid_) {
  // A moved-from path has no promised value, so it is cleared by hand: the empty folder_ makes the
  // other destructor return at once. Otherwise both objects would delete the folder and stop the
  // driver.
  other.folder_.clear();
  other.loopDevice_.clear();
  other.driverPid_ = -1;
}

void FatImage::mount() {
  if (mounted()) throw std::runtime_error("already mounted: " + mountPoint_.string());
  ProcessRequest request;
  if (kind_ == FsKind::exfat) {
    // The exFAT driver mounts block devices only.
    loopDevice_ = trim(runTool({"losetup", "-f", "--show", image_.string()}).out);
    // The device is already in the member, so releaseMount can detach it if a later step throws.
    if (loopDevice_.empty()) throw std::runtime_error("losetup printed no device");
    // -d keeps it in the foreground, so this process owns it.
    request.argv = {"mount.exfat-fuse", "-d", loopDevice_, mountPoint_.string()};
  } else {
    // rw+ is what lets it write.
    request.argv = {"fusefat", "-f", "-o", "rw+,auto_unmount", image_.string(), mountPoint_.string()};
  }
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // O_APPEND keeps the output of earlier mounts of the same image; tail then shows the newest
  // part.
  const int logFd = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  try {
    if (in < 0 || logFd < 0) throw std::runtime_error("cannot open /dev/null or " + log_.string());
    driverPid_ = startProcess(request, in, logFd, logFd);
  } catch (...) {
    if (in >= 0) close(in);
    if (logFd >= 0) close(logFd);
    // No driver was started, so this only gives back the loop device.
    releaseMount();
    throw;
  }
  close(in);
  close(logFd);

  int status = 0;
  bool died = false;
  const bool up = waitUntil(
      [&] {
        // Polling the driver too ends the wait as soon as it exits, not after the full 15 seconds.
        const pid_t w = waitpid(driverPid_, &status, WNOHANG);
        if (w == driverPid_) died = true;
        return died || isMounted(mountPoint_);
      },
      15s);
  if (!up || died) {
    // waitpid has already reaped it and the number may be reused, so releaseMount must not send a
    // signal to it.
    if (died) driverPid_ = -1;
    const std::string log = tail(log_);
    releaseMount();
    throw std::runtime_error(std::string(fsName(kind_)) + " mount of " + image_.string() +
                             (died ? " failed: the driver exited" : " did not appear in time") + "\n" + log);
  }
}

void FatImage::unmount() {
  if (!mounted()) throw std::runtime_error("not mounted: " + mountPoint_.string());
  // fusermount fails while something still has the folder open; that passes quickly.
  ProcessResult r;
  const bool unmounted = waitUntil(
      [&] {
        r = runTool({"fusermount", "-u", mountPoint_.string()}, false);
        // A failed fusermount still counts as done when the mount is gone from the table.
        return r.ok() || !isMounted(mountPoint_);
      },
      10s, 100ms);
  if (!unmounted) throw std::runtime_error("fusermount -u " + mountPoint_.string() + " failed\n" + r.out + r.err);
  // The driver writes the rest of its data before it exits.
  int status = 0;
  if (!waitForExit(driverPid_, 60s, &status)) {
    kill(driverPid_, SIGKILL);
    waitForExit(driverPid_, 5s);
    // The driver has been dealt with, so releaseMount is left with the mount and the loop device.
    driverPid_ = -1;
    releaseMount();
    throw std::runtime_error(std::string(fsName(kind_)) + " driver did not exit after the unmount\n" + tail(log_));
  }
  driverPid_ = -1;
  if (!loopDevice_.empty()) {
    // If this throws, loopDevice_ stays set and the destructor tries again.
    runTool({"losetup", "-d", loopDevice_});
    loopDevice_.clear();
  }
  // Checked last, when the loop device is already detached. The message shows the raw wait status:
  // exit code 1 appears as 256.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(std::string(fsName(kind_)) + " driver ended with status " + std::to_string(status) +
                             "\n" + tail(log_));
}

void FatImage::pull() {
  if (!mounted()) throw std::runtime_error("not mounted: " + mountPoint_.string());
  releaseMount();
}

// Each step tests its own field, so this can be called from any state and more than once. The
// driver is killed first, because unmounting first would let it finish writing. Nothing may leave
// a noexcept function, so an exception is swallowed and the steps after it are skipped.
void FatImage::releaseMount() noexcept {
  try {
    if (driverPid_ > 0) {
      kill(driverPid_, SIGKILL);
      waitForExit(driverPid_, 5s);
      driverPid_ = -1;
    }
    // A killed driver can leave its mount behind; -z detaches it even while something still has it
    // open.
    if (!mountPoint_.empty() && isMounted(mountPoint_))
      runTool({"fusermount", "-u", "-z", mountPoint_.string()}, false);
    if (!loopDevice_.empty()) {
      runTool({"losetup", "-d", loopDevice_}, false);
      loopDevice_.clear();
    }
  } catch (...) {
  }
}

FatImage::~FatImage() {
  if (folder_.empty()) return;
  // The orderly way first, so the driver can write its data; releaseMount then clears whatever a
  // failed unmount left.
  if (mounted()) {
    try {
      unmount();
    } catch (...) {
    }
  }
  releaseMount();
  // Never delete through a mount that is still there.
  if (!isMounted(mountPoint_)) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

// Stops at the first entry that fails and leaves the earlier ones in place. Each file is written
// and closed before the next is created, so the list's order is the order of creation.
void FatImage::fill(const std::vector<FillEntry>& entries) {
  if (!mounted()) throw std::runtime_error("fill needs a mounted image");
  for (const FillEntry& e : entries) {
    if (e.path.empty() || e.path.front() == '/') throw std::runtime_error("entry path must be relative: " + e.path);
    const bool folder = e.path.back() == '/';
    const fs::path target = mountPoint_ / (folder ? e.path.substr(0, e.path.size() - 1) : e.path);
    if (folder) {
      if (::mkdir(target.c_str(), 0755) != 0)
        throw std::runtime_error("mkdir " + target.string() + ": " + std::strerror(errno));
      continue;
    }
    // O_EXCL makes a path listed twice an error instead of overwriting the first file.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("create " + target.string() + ": " + std::strerror(errno));
    size_t done = 0;
    // write may take only part of the data, so done moves on by what was taken. Empty contents
    // skip the loop and leave an empty file.
    while (done < e.contents.size()) {
      const ssize_t w = ::write(fd, e.contents.data() + done, e.contents.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // close may change errno, so it is kept for the message.
        const int err = errno;
        ::close(fd);
        throw std::runtime_error("write " + target.string() + ": " + std::strerror(err));
      }
      done += static_cast<size_t>(w);
    }
    // A FUSE driver can report a late write error at close.
    if (::close(fd) != 0) throw std::runtime_error("close " + target.string() + ": " + std::strerror(errno));
  }
}

void FatImage::requireUnmounted(const char* what) const {
  if (mounted()) throw std::runtime_error(std::string(what) + " reads the image: unmount it first");
}

DiskOrder FatImage::readOrder() const {
  requireUnmounted("readOrder");
  // Only -l: without it fatsort sorts the image.
  const ProcessResult r = runTool({"fatsort", "-l", image_.string()});
  DiskOrder order = parseFatsortListing(r.out);
  // Output the parser did not recognise must not pass for an empty image.
  if (!order.contains("/")) throw std::runtime_error("fatsort -l listed no root folder:\n" + r.out + r.err);
  return order;
}

DiskOrder FatImage::readOrderMdir() const {
  requireUnmounted("readOrderMdir");
  if (kind_ == FsKind::exfat) throw std::runtime_error("mdir reads FAT only");
  const ProcessResult r = runTool({"mdir", "-/", "-b", "-i", image_.string(), "::/"});
  return parseMdirListing(r.out);
}

CheckResult FatImage::check() const {
  requireUnmounted("check");
  // A non-zero exit is a result here and not an exception; -n keeps fsck from changing the image.
  const ProcessResult r = kind_ == FsKind::exfat ? runTool({"fsck.exfat", "-n", image_.string()}, false)
                                                 : runTool({"fsck.fat", "-n", image_.string()}, false);
  return {r.ok(), r.out + r.err};
}

}  // namespace qelvo::test
