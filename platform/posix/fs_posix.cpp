// File services on POSIX (Linux). Paths arrive as UTF-16 with '/' separators
// and go to the system as the bytes EncodeName gives; names coming back are
// decoded losslessly, so any name read from a folder can be handed back.
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/name_codec.h"
#include "platform/posix/fat_directory_reader.h"

namespace {

// Reported for anything that is not a folder, as Windows reports a plain file.
constexpr uint32_t kFileAttributeNormal = 0x80;

std::string ToBytes(const char16_t* path) { return EncodeName(std::u16string_view(path)); }

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// ----- mounts -----

struct Mount {
  unsigned major = 0, minor = 0;
  std::string root;        // the folder of the file system mounted there ("/" unless a bind mount)
  std::string mountPoint;  // unescaped
  std::string type;        // "vfat", "fuseblk", "fuse.fusefat", ...
  std::string source;      // "/dev/loop0", "fusefat", ...
  std::string options;     // the super options: "rw,user_id=0,..."
};

// mountinfo writes space, tab, line feed and backslash as \ooo.
std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        out += static_cast<char>(std::stoi(std::string(digits), nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::vector<std::string_view> fields;
    std::string_view rest(line);
    while (!rest.empty()) {
      std::size_t space = rest.find(' ');
      fields.push_back(rest.substr(0, space));
      if (space == std::string_view::npos) break;
      rest.remove_prefix(space + 1);
    }
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 5 || dash + 2 >= fields.size()) continue;
    Mount mount;
    if (std::sscanf(std::string(fields[2]).c_str(), "%u:%u", &mount.major, &mount.minor) != 2) continue;
    mount.root = Unescape(fields[3]);
    mount.mountPoint = Unescape(fields[4]);
    mount.type = Unescape(fields[dash + 1]);
    mount.source = Unescape(fields[dash + 2]);
    if (dash + 3 < fields.size()) mount.options = Unescape(fields[dash + 3]);
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

bool Below(const std::string& path, const std::string& mountPoint) {
  if (mountPoint == "/") return StartsWith(path, "/");
  return path == mountPoint || StartsWith(path, mountPoint + "/");
}

// The mount holding the absolute path: the longest mount point above it, among
// the mounts of device dev when one of them is (bind mounts share a device);
// of equal ones the last, which hides the others.
bool FindMount(const std::string& path, const dev_t* dev, Mount* found) {
  const std::vector<Mount> mounts = ReadMounts();
  const Mount* best = nullptr;
  bool bestOnDevice = false;
  for (const Mount& mount : mounts) {
    if (!Below(path, mount.mountPoint)) continue;
    const bool onDevice = dev && makedev(mount.major, mount.minor) == *dev;
    if (best && bestOnDevice && !onDevice) continue;
    if (best && onDevice == bestOnDevice && mount.mountPoint.size() < best->mountPoint.size()) continue;
    best = &mount;
    bestOnDevice = onDevice;
  }
  if (!best) return false;
  *found = *best;
  return true;
}

std::string Absolute(const std::string& path) {
  if (StartsWith(path, "/")) return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// EIO is a bad sector or a drive that was pulled out: it went away when the
// device behind its mount is no longer there.
bool DeviceGone(const std::string& path) {
  if (path.empty()) return false;
  Mount mount;
  if (!FindMount(Absolute(path), nullptr, &mount)) return false;
  struct stat info;
  if (mount.major != 0 && stat("/sys/dev/block", &info) == 0) {
    const std::string node =
        "/sys/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
    return stat(node.c_str(), &info) != 0 && errno == ENOENT;
  }
  return StartsWith(mount.source, "/dev/") && stat(mount.source.c_str(), &info) != 0 && errno == ENOENT;
}

// ----- failure reasons -----

struct Failure {
  FsError reason;
  int code;  // errno
};
thread_local Failure lastFailure{FsError::None, 0};

FsError ReasonOf(int code, const std::string& a, const std::string& b) {
  switch (code) {
    case EEXIST:
    case ENOTEMPTY: return FsError::Exists;
    case ENOENT:
    case ENOTDIR: return FsError::NotFound;
    case ENOSPC:
    case EDQUOT: return FsError::NoSpace;
    case EROFS:
    case EACCES:
    case EPERM: return FsError::ReadOnly;
    case ENAMETOOLONG: return FsError::PathTooLong;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
    case ENOTCONN:  // a FUSE driver that died
      return FsError::Gone;
    case EIO: return DeviceGone(a) || DeviceGone(b) ? FsError::Gone : FsError::Other;
    default: return FsError::Other;
  }
}

int Succeed() {
  lastFailure = {FsError::None, 0};
  return 1;
}

// Leaves the reason errno gives; the paths tell a drive that went away from
// a bad sector. Returns 0.
int Fail(const std::string& a = {}, const std::string& b = {}) {
  const int code = errno;
  lastFailure = {ReasonOf(code, a, b), code};
  return 0;
}

int FailWith(int code) {
  lastFailure = {ReasonOf(code, {}, {}), code};
  return 0;
}

int FailAs(FsError reason, int code) {
  lastFailure = {reason, code};
  return 0;
}

int Report(bool ok, const std::string& a, const std::string& b = {}) { return ok ? Succeed() : Fail(a, b); }

// The back end's own limit, Windows's: a name of at most 255 UTF-16 units.
// Nothing longer fits FAT or exFAT, nor the 255 bytes of Linux's own file
// systems, and drivers refuse it each their own way (fusefat with EPERM).
constexpr std::size_t kLongestName = kMaxName - 1;

// A path argument that can be handed on; otherwise the reason is left.
bool Usable(const char16_t* path) {
  if (!path) return FailWith(EINVAL), false;
  std::size_t run = 0;
  for (const char16_t* p = path; *p; ++p) {
    run = *p == u'/' ? 0 : run + 1;
    if (run > kLongestName) return FailWith(ENAMETOOLONG), false;
  }
  return true;
}

void CopyCut(const std::u16string& text, char16_t* out) {
  std::size_t length = text.size() < kMaxPath - 1 ? text.size() : kMaxPath - 1;
  // Never half a surrogate pair.
  if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00) --length;
  text.copy(out, length);
  out[length] = 0;
}

void PosixLastFailure(FsFailure* failure) {
  if (!failure) return;
  const Failure last = lastFailure;
  failure->reason = last.reason;
  failure->systemText[0] = 0;
  if (last.reason == FsError::None) return;
  char buffer[256];
  const char* text = strerror_r(last.code, buffer, sizeof buffer);  // the GNU form
  CopyCut(DecodeName(text), failure->systemText);
}

// ----- enumeration -----

struct Listed {
  std::string name;
  bool folder;
};

// The medium behind a drive whose driver lists an order of its own.
struct RawSource {
  std::string device;      // a block device or image file, opened only to read
  std::string mountPoint;  // where it is mounted
  std::string mountRoot;   // the folder of the medium mounted there
};

// Defined with the drive questions below: whether folder's listing is to be
// put in the order its medium stores, and putting it so.
bool RawSourceOf(const std::string& folder, RawSource* source);
void PutInDiskOrder(const RawSource& source, const std::string& folder, std::vector<Listed>* listed);

struct FindState {
  DIR* dir;  // null once the whole listing was read into listed
  std::string folder;
  std::vector<Listed> listed;
  std::size_t next = 0;
};

bool IsFolderEntry(DIR* dir, const dirent* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  // lstat relative to the open folder: the link itself, never its target.
  struct stat info;
  return fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Fills data from the next entry that has a name which fits; 0 at the end
// (errno 0) or when reading fails (errno set).
int NextEntry(FindState* state, FindData* data) {
  for (;;) {
    errno = 0;
    if (!state->dir) {
      if (state->next >= state->listed.size()) return 0;
      const Listed& entry = state->listed[state->next++];
      if (!DecodeNameInto(entry.name.data(), entry.name.size(), data->name, kMaxPath)) continue;
      data->attributes = entry.folder ? kFileAttributeDirectory : kFileAttributeNormal;
      return 1;
    }
    dirent* entry = readdir(state->dir);
    if (!entry) return 0;
    if (!DecodeNameInto(entry->d_name, std::strlen(entry->d_name), data->name, kMaxName))
      continue;
    data->attributes = IsFolderEntry(state->dir, entry) ? kFileAttributeDirectory : kFileAttributeNormal;
    return 1;
  }
}

// The whole listing of dir, in the driver's order; false (errno set) when reading it fails.
bool ReadListing(DIR* dir, std::vector<Listed>* listed) {
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir);
    if (!entry) return errno == 0;
    listed->push_back({entry->d_name, IsFolderEntry(dir, entry)});
  }
}

FindHandle PosixFindFirst(const char16_t* pattern, FindData* data) {
  if (!Usable(pattern)) return nullptr;
  if (!data) return FailWith(EINVAL), nullptr;
  std::u16string text(pattern);
  const std::u16string suffix = u"/*.*";
  if (text.size() < suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
    return FailWith(EINVAL), nullptr;
  text.resize(text.size() - suffix.size());
  std::string folder = text.empty() ? std::string("/") : EncodeName(text);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return Fail(folder), nullptr;
  auto* state = new FindState{dir, folder, {}, 0};
  RawSource source;
  if (RawSourceOf(folder, &source)) {
    const bool read = ReadListing(dir, &state->listed);
    const int code = errno;
    closedir(dir);
    state->dir = nullptr;
    if (!read) {
      delete state;
      errno = code;
      return Fail(folder), nullptr;
    }
    PutInDiskOrder(source, folder, &state->listed);
  }
  if (!NextEntry(state, data)) {
    if (errno == 0) errno = ENOENT;  // not even "." : as Windows says of an empty folder
    Fail(folder);
    if (state->dir) closedir(state->dir);
    delete state;
    return nullptr;
  }
  Succeed();
  return state;
}

int PosixFindNext(FindHandle handle, FindData* data) {
  if (!handle || !data) return FailWith(EINVAL);
  auto* state = static_cast<FindState*>(handle);
  if (NextEntry(state, data)) return Succeed();
  if (errno == 0) Succeed();  // the end of the listing, not a failure
  else Fail(state->folder);
  return 0;
}

void PosixFindClose(FindHandle handle) {
  if (!handle) return;
  auto* state = static_cast<FindState*>(handle);
  if (state->dir) closedir(state->dir);
  delete state;
}

// ----- attributes and single-entry changes -----

uint32_t PosixGetAttributes(const char16_t* path) {
  if (!Usable(path)) return kInvalidFileAttributes;
  const std::string bytes = ToBytes(path);
  struct stat info;
  if (lstat(bytes.c_str(), &info) != 0) return Fail(bytes), kInvalidFileAttributes;
  Succeed();
  return S_ISDIR(info.st_mode) ? kFileAttributeDirectory : kFileAttributeNormal;
}

int PosixCreateFolder(const char16_t* path) {
  if (!Usable(path)) return 0;
  const std::string bytes = ToBytes(path);
  return Report(mkdir(bytes.c_str(), 0777) == 0, bytes);
}

int PosixCreateEmptyFile(const char16_t* path) {
  if (!Usable(path)) return 0;
  const std::string bytes = ToBytes(path);
  const int fd = open(bytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Report(false, bytes);
  close(fd);
  return Report(true, bytes);
}

// The kernel's own disk file systems, whose syncfs writes every file's
// bytes. FUSE drivers write their device for a file's own flush only, and a
// network file system's syncfs need not reach its server: those flush the
// file itself.
bool SyncfsWritesFiles(int fd) {
  struct statfs info;
  if (fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul) {
    case 0x4d44ul:      // vfat, msdos
    case 0x2011BAB0ul:  // exfat
    case 0xEF53ul:      // ext2, ext3, ext4
    case 0x58465342ul:  // xfs
    case 0x9123683Eul:  // btrfs
    case 0xF2F52010ul:  // f2fs
    case 0x01021994ul:  // tmpfs
      return true;
    default:
      return false;
  }
}

bool WriteAll(int fd, const char* next, uint32_t left) {
  while (left > 0) {
    const ssize_t n = write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    next += n, left -= static_cast<uint32_t>(n);
  }
  return true;
}

// A new file holding what fill writes to it; flushed here unless a syncfs
// that follows is to write it (beforeSettle) and does.
template <typename Fill>
int WriteNew(const char16_t* path, bool beforeSettle, Fill fill) {
  const std::string bytes = ToBytes(path);
  // One open for the whole write: some FUSE drivers write a file only while it is new.
  const int fd = open(bytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Report(false, bytes);
  bool ok = fill(fd);
  ok = ok && ((beforeSettle && SyncfsWritesFiles(fd)) || fsync(fd) == 0);
  const int code = errno;
  close(fd);
  errno = code;
  return Report(ok, bytes);
}

int WriteNewFrom(const char16_t* path, const ByteSource* source, bool beforeSettle) {
  if (!Usable(path)) return 0;
  return WriteNew(path, beforeSettle, [&](int fd) {
    std::vector<char> piece(64 * 1024);
    for (uint32_t size; (size = source->read(source->context, piece.data(), static_cast<uint32_t>(piece.size()))) > 0;)
      if (!WriteAll(fd, piece.data(), size)) return false;
    return true;
  });
}

int PosixWriteNewFile(const char16_t* path, const void* data, uint32_t size) {
  if (!Usable(path) || (!data && size > 0)) return 0;
  return WriteNew(path, false, [&](int fd) { return WriteAll(fd, static_cast<const char*>(data), size); });
}

int PosixWriteNewFileFrom(const char16_t* path, const ByteSource* source) { return WriteNewFrom(path, source, false); }

int PosixWriteNewFileFromBeforeSettle(const char16_t* path, const ByteSource* source) {
  return WriteNewFrom(path, source, true);
}

bool HasEntries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) found = true;
  closedir(dir);
  return found;
}

// A link is not a folder here (enumeration reports it as a file), so rmdir
// refusing it is right: DeleteOneFile removes links.
int PosixRemoveFolder(const char16_t* path) {
  if (!Usable(path)) return 0;
  const std::string bytes = ToBytes(path);
  if (rmdir(bytes.c_str()) == 0) return Succeed();
  // fusefat refuses a folder that is not empty with EPERM.
  if (errno == EPERM && HasEntries(bytes)) return FailAs(FsError::Exists, ENOTEMPTY);
  return Fail(bytes);
}

int PosixDeleteFile(const char16_t* path) {
  if (!Usable(path)) return 0;
  const std::string bytes = ToBytes(path);
  return Report(unlink(bytes.c_str()) == 0, bytes);
}

// ----- move without replacing -----

int RenameNoReplace(const char* from, const char* to) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* RENAME_NOREPLACE */));
#endif
}

// The mounts whose driver refused RENAME_NOREPLACE (FUSE drivers do): asked
// once a drive, their later moves go straight to the check and rename below.
// The mount list is read when a refusal is noted; a drive mounted since then
// is asked again, and a refusal there reads the list anew.
struct FlagRefusals {
  std::mutex lock;
  std::vector<Mount> mounts;         // as read at the last refusal
  std::vector<std::string> refused;  // mount points of mounts that refused
};
FlagRefusals flagRefusals;

// The mount point of the path's mount in the list (the longest above it); empty for none.
std::string MountPointIn(const std::vector<Mount>& mounts, const std::string& path) {
  const Mount* best = nullptr;
  for (const Mount& mount : mounts)
    if (Below(path, mount.mountPoint) && (!best || mount.mountPoint.size() >= best->mountPoint.size())) best = &mount;
  return best ? best->mountPoint : std::string();
}

bool KnownToRefuseFlag(const std::string& target) {
  std::lock_guard<std::mutex> hold(flagRefusals.lock);
  if (flagRefusals.refused.empty()) return false;
  const std::string mountPoint = MountPointIn(flagRefusals.mounts, Absolute(target));
  for (const std::string& refused : flagRefusals.refused)
    if (refused == mountPoint) return true;
  return false;
}

void NoteFlagRefused(const std::string& target) {
  std::lock_guard<std::mutex> hold(flagRefusals.lock);
  flagRefusals.mounts = ReadMounts();
  const std::string mountPoint = MountPointIn(flagRefusals.mounts, Absolute(target));
  if (mountPoint.empty()) return;
  for (const std::string& refused : flagRefusals.refused)
    if (refused == mountPoint) return;
  flagRefusals.refused.push_back(mountPoint);
}

// Moves with RENAME_NOREPLACE unless the drive is known to refuse it. True
// when that settled the move (moved, or failed for a reason of its own),
// with the result in *result; false when the drive refused the flag, now
// or before (*flagAsked tells which): the move is then still to do.
bool MoveSettledByFlag(const std::string& source, const std::string& target, bool* flagAsked, int* result) {
  *flagAsked = !KnownToRefuseFlag(target);
  if (!*flagAsked) return false;
  if (RenameNoReplace(source.c_str(), target.c_str()) == 0) return *result = Succeed(), true;
  if (errno != EINVAL && errno != ENOSYS) return *result = Fail(source, target), true;
  return false;
}

// A plain rename where the flag was refused. When it succeeds, the flag was
// the reason (an EINVAL of its own, a folder into itself, fails both).
int RenameWithoutFlag(const std::string& source, const std::string& target, bool flagAsked) {
  const bool moved = rename(source.c_str(), target.c_str()) == 0;
  if (moved && flagAsked) NoteFlagRefused(target);
  return Report(moved, source, target);
}

// A move that never replaces. Where the drive refuses RENAME_NOREPLACE
// (FUSE drivers often do), a target checked for first (checked) or vouched
// for as free by the caller.
int MoveWithoutReplacing(const char16_t* from, const char16_t* to, bool checked) {
  if (!Usable(from) || !Usable(to)) return 0;
  std::string source = ToBytes(from);
  std::string target = ToBytes(to);
  bool flagAsked = false;
  int result = 0;
  if (MoveSettledByFlag(source, target, &flagAsked, &result)) return result;
  // Check, then rename: another process creating the destination between
  // the two calls would be replaced. The folders this program edits are its
  // own while it works on them.
  struct stat info;
  if (checked && lstat(target.c_str(), &info) == 0) return FailWith(EEXIST);
  if (checked && errno != ENOENT) return Fail(source, target);
  return RenameWithoutFlag(source, target, flagAsked);
}

int PosixMoveFile(const char16_t* from, const char16_t* to) { return MoveWithoutReplacing(from, to, true); }

int PosixMoveIntoOwnFolder(const char16_t* from, const char16_t* to) { return MoveWithoutReplacing(from, to, false); }

// ----- copy -----

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool CopyBytes(int in, int out) {
  constexpr std::size_t kChunk = 256 * 1024;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    ssize_t got = read(in, buffer.get(), kChunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(out, buffer.get(), static_cast<std::size_t>(got))) return false;
  }
}

// Recreates the link at source as a new link at target, with the same
// modification time; fails when target exists.
bool CopyLink(const std::string& source, const struct stat& info, const std::string& target) {
  char linkTarget[PATH_MAX + 1];
  ssize_t length = readlink(source.c_str(), linkTarget, sizeof linkTarget);
  if (length < 0) return false;
  if (length >= static_cast<ssize_t>(sizeof linkTarget) - 1) {  // may have been cut
    errno = ENAMETOOLONG;
    return false;
  }
  linkTarget[length] = 0;
  if (symlink(linkTarget, target.c_str()) != 0) return false;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW);  // best effort: not every file system times links
  return true;
}

// Copies a regular file to a new file (O_EXCL) with the same bytes, mode and
// modification time. Leaves nothing behind when it fails. Like a copy on
// Windows it does not wait for the disk: callers that must, flush.
bool CopyRegular(const std::string& source, const std::string& target) {
  int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info;
  const bool known = fstat(in, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    const int code = known ? EINVAL : errno;
    close(in);
    errno = code;
    return false;
  }
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
  if (out < 0) {
    const int saved = errno;
    close(in);
    errno = saved;
    return false;
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  bool ok = CopyBytes(in, out) && futimens(out, times) == 0;
  int saved = errno;
  close(in);
  if (close(out) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(target.c_str());
    errno = saved;
  }
  return ok;
}

// A regular file or a link (copied as a link); anything else fails.
bool CopyEntry(const std::string& source, const std::string& target) {
  struct stat info;
  if (lstat(source.c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return CopyLink(source, info, target);
  if (S_ISREG(info.st_mode)) return CopyRegular(source, target);
  errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  return false;
}

int PosixCopyFile(const char16_t* from, const char16_t* to) {
  if (!Usable(from) || !Usable(to)) return 0;
  const std::string source = ToBytes(from);
  const std::string target = ToBytes(to);
  return Report(CopyEntry(source, target), source, target);
}

// ----- move with replacing -----

bool SyncPath(const std::string& path, int flags) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

// Some file systems (FUSE drivers among them) cannot sync a folder; the
// rename is then as durable as they make it.
bool SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

// A link has no data of its own to sync; its folder holds it.
bool SyncEntry(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISLNK(info.st_mode) && !SyncPath(path, O_NOFOLLOW)) return false;
  return SyncFolder(ParentOf(path));
}

bool ReplaceAcrossDrives(const std::string& source, const std::string& target) {
  struct stat info;
  if (lstat(source.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    errno = EXDEV;
    return false;
  }
  std::string folder = ParentOf(target);
  struct stat existing;
  if (lstat(target.c_str(), &existing) != 0 && errno == ENOENT) {
    // Nothing to replace: copy straight to the destination, so the folder
    // gets exactly one new entry (a temporary name would leave a hole in
    // its order). The source goes only once the copy is on disk.
    return CopyEntry(source, target) && SyncEntry(target) && unlink(source.c_str()) == 0;
  }
  // Copy beside the destination first, so the destination is replaced in
  // one rename and is never left half-written.
  static std::atomic<unsigned> counter{0};  // only makes names distinct; collisions are retried
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = folder + "/.qelvo-" + std::to_string(getpid()) + "-" +
                std::to_string(++counter) + ".tmp";
    if (CopyEntry(source, temporary)) break;
    if (errno != EEXIST || attempt >= 100) return false;
  }
  if (!SyncEntry(temporary) || rename(temporary.c_str(), target.c_str()) != 0) {
    int saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  // fusefat gives a renamed entry the current time on disk: the copy's time again.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return SyncFolder(folder) && unlink(source.c_str()) == 0;
}

int PosixMoveFileReplace(const char16_t* from, const char16_t* to) {
  if (!Usable(from) || !Usable(to)) return 0;
  std::string source = ToBytes(from);
  std::string target = ToBytes(to);
  // Within one file system a rename moves no data, so there is nothing to
  // wait for (as on Windows); a save flushes the drive once at its end.
  if (rename(source.c_str(), target.c_str()) == 0) return Succeed();
  if (errno == EISDIR) return FailAs(FsError::Exists, EISDIR);  // a file onto a folder
  if (errno != EXDEV) return Fail(source, target);
  return Report(ReplaceAcrossDrives(source, target), source, target);
}

// ----- free space -----

int PosixGetFreeSpace(const char16_t* path, uint64_t* available, uint64_t* total) {
  if (!Usable(path)) return 0;
  const std::string bytes = ToBytes(path);
  struct statvfs info;
  if (statvfs(bytes.c_str(), &info) != 0) return Fail(bytes);
  if (available) *available = uint64_t(info.f_bavail) * info.f_frsize;
  if (total) *total = uint64_t(info.f_blocks) * info.f_frsize;
  return Succeed();
}

// ----- reading -----

// A small read is served from one page read ahead: a tag reader asks for
// a header of a few bytes and then for the tag behind it, which one read
// then brings in (a system call each costs more than the page's copy).
// The file's position, as the caller sees it, is where the bytes served
// end: the system's position is at the end of what was read ahead.
constexpr uint32_t kReadAhead = 4096;

struct OpenFile {
  int fd;
  std::string path;
  uint32_t aheadAt = 0;   // the next byte of ahead to serve
  uint32_t aheadEnd = 0;  // the bytes ahead holds
  char ahead[kReadAhead];
};

// The last file this thread closed, kept for its next open: a list opens
// a file a row, and the room read ahead is a page.
thread_local std::unique_ptr<OpenFile> spareOpenFile;

// Reads up to size bytes at the system's position; false on an error.
bool ReadFromFd(OpenFile* open, char* out, uint32_t size, uint32_t* done) {
  *done = 0;
  while (*done < size) {
    ssize_t n = read(open->fd, out + *done, size - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    *done += static_cast<uint32_t>(n);
  }
  return true;
}

// POSIX has no share modes: others can still write while we read. Only
// regular files open (no folders; a FIFO cannot block the open).
FileHandle PosixOpenRead(const char16_t* path) {
  if (!Usable(path)) return nullptr;
  std::string bytes = ToBytes(path);
  int fd = open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(bytes), nullptr;
  struct stat info;
  const bool known = fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    if (!known) Fail(bytes);
    else FailWith(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    close(fd);
    return nullptr;
  }
  // O_NONBLOCK kept the open from waiting on a FIFO; reads of a regular
  // file never wait on it, so it can stay.
  Succeed();
  OpenFile* open = spareOpenFile.release();
  if (open == nullptr) open = new OpenFile;
  open->fd = fd;
  open->path = std::move(bytes);
  open->aheadAt = open->aheadEnd = 0;
  return open;
}

int PosixReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
  if (got) *got = 0;
  if (!file || (!buffer && size > 0)) return FailWith(file ? EINVAL : EBADF);
  auto* open = static_cast<OpenFile*>(file);
  char* out = static_cast<char*>(buffer);
  if (open->aheadAt == open->aheadEnd && size > 0 && size < kReadAhead) {
    uint32_t filled = 0;
    const bool read = ReadFromFd(open, open->ahead, kReadAhead, &filled);
    open->aheadAt = 0;
    open->aheadEnd = filled;
    if (!read && filled == 0) return Fail(open->path);
  }
  const uint32_t served = std::min(size, open->aheadEnd - open->aheadAt);
  if (served > 0) std::memcpy(out, open->ahead + open->aheadAt, served);
  open->aheadAt += served;
  uint32_t rest = 0;
  if (served < size && !ReadFromFd(open, out + served, size - served, &rest)) return Fail(open->path);
  if (got) *got = served + rest;
  return Succeed();
}

int PosixSeekFile(FileHandle file, int64_t offset, int fromEnd) {
  if (!file) return FailWith(EBADF);
  auto* open = static_cast<OpenFile*>(file);
  // lseek itself refuses a negative result and leaves the position alone,
  // and with it what was read ahead.
  if (lseek(open->fd, static_cast<off_t>(offset), fromEnd ? SEEK_END : SEEK_SET) < 0) return Fail(open->path);
  open->aheadAt = open->aheadEnd = 0;
  return Succeed();
}

void PosixCloseFile(FileHandle file) {
  if (!file) return;
  auto* open = static_cast<OpenFile*>(file);
  close(open->fd);
  if (spareOpenFile == nullptr) {
    spareOpenFile.reset(open);
  } else {
    delete open;
  }
}

// ----- path and drive questions -----

char16_t PosixSeparator() { return u'/'; }

// A mount point: a folder on another file system than its parent, or its own
// parent ("/" itself, or a bind mount of a folder in the same file system
// reached through its root).
int PosixIsDriveRoot(const char16_t* path) {
  if (!path || !path[0]) return 0;
  std::u16string text(path);
  if (text.back() == u'/') return 0;
  std::string bytes = EncodeName(text);
  struct stat self, parent;
  if (lstat(bytes.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return 0;
  if (lstat((bytes + "/..").c_str(), &parent) != 0) return 0;
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

int PosixIsSystemDrive(const char16_t* path) {
  if (!path) return 0;
  struct stat info, other;
  if (stat(ToBytes(path).c_str(), &info) != 0) return 0;
  if (stat("/", &other) == 0 && other.st_dev == info.st_dev) return 1;
  const char* home = std::getenv("HOME");
  return home && home[0] && stat(home, &other) == 0 && other.st_dev == info.st_dev;
}

int PosixSameDrive(const char16_t* a, const char16_t* b) {
  if (!a || !b) return 0;
  struct stat first, second;
  if (stat(ToBytes(a).c_str(), &first) != 0 || stat(ToBytes(b).c_str(), &second) != 0) return 0;
  return first.st_dev == second.st_dev;
}

// ----- what a drive keeps -----

// The kernel's own FAT and exFAT drivers.
constexpr unsigned long kMsdosMagic = 0x4d44;      // msdos and vfat
constexpr unsigned long kExfatMagic = 0x2011BAB0;  // exfat
constexpr unsigned long kFuseMagic = 0x65735546;   // fuse and fuseblk

enum class Format { Unknown, Fat, Exfat };

struct Drive {
  Format format = Format::Unknown;
  bool kernel = false;          // the kernel's own driver (vfat, msdos or exfat)
  bool listsDiskOrder = false;  // its listing after changes is the directory's order
  bool fusefat = false;
  RawSource raw;                // where the order can be read when the listing does not show it
};

Format FormatFromName(std::string_view name) {
  if (name == "vfat" || name == "msdos") return Format::Fat;
  if (name == "exfat") return Format::Exfat;
  return Format::Unknown;
}

// The format of a block device, as udev recorded it or its boot sector says.
Format DeviceFormat(const std::string& source) {
  struct stat info;
  if (stat(source.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return Format::Unknown;
  std::ifstream udev("/run/udev/data/b" + std::to_string(major(info.st_rdev)) + ":" +
                     std::to_string(minor(info.st_rdev)));
  for (std::string line; std::getline(udev, line);)
    if (StartsWith(line, "E:ID_FS_TYPE=")) return FormatFromName(std::string_view(line).substr(13));
  int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Format::Unknown;
  unsigned char sector[512];
  const bool read = pread(fd, sector, sizeof sector, 0) == static_cast<ssize_t>(sizeof sector);
  close(fd);
  if (!read) return Format::Unknown;
  const auto at = [&sector](std::size_t offset, const char* text) {
    return std::memcmp(sector + offset, text, std::strlen(text)) == 0;
  };
  if (at(3, "EXFAT   ")) return Format::Exfat;
  if (sector[510] == 0x55 && sector[511] == 0xAA &&
      (at(54, "FAT12   ") || at(54, "FAT16   ") || at(54, "FAT     ") || at(82, "FAT32   ")))
    return Format::Fat;
  return Format::Unknown;
}

// The code page a FAT mount names for short names, 437 when it names none.
bool ShortNamesInCp437(std::string_view options) {
  for (std::size_t start = 0; start <= options.size();) {
    std::size_t comma = options.find(',', start);
    if (comma == std::string_view::npos) comma = options.size();
    const std::string_view option = options.substr(start, comma - start);
    if (StartsWith(option, "codepage=")) return option == "codepage=437";
    start = comma + 1;
  }
  return true;
}

// The medium of a mount whose driver lists its own order, when it can be read
// here: a block device or image file of a format the reader knows.
RawSource RawSourceOfMount(const Mount& mount, Format format) {
  struct stat info;
  if (stat(mount.source.c_str(), &info) != 0 || !(S_ISBLK(info.st_mode) || S_ISREG(info.st_mode))) return {};
  if (format == Format::Fat && !ShortNamesInCp437(mount.options)) return {};
  return {mount.source, mount.mountPoint, mount.root};
}

// A FUSE mount: its driver by its type's subtype, else by the device's format.
// Measured: fusefat lists what it wrote; exfat-fuse (a "fuseblk" without a
// subtype) lists its own in-memory order after changes.
Drive FuseDrive(const std::string& path, const struct stat& info) {
  Drive drive;
  char resolved[PATH_MAX];
  Mount mount;
  if (!realpath(path.c_str(), resolved) || !FindMount(resolved, &info.st_dev, &mount)) return drive;
  std::string_view type(mount.type);
  std::string_view subtype;
  if (std::size_t dot = type.find('.'); dot != std::string_view::npos) {
    subtype = type.substr(dot + 1);
    type = type.substr(0, dot);
  }
  if (subtype == "fusefat") {
    drive.format = Format::Fat;
    drive.listsDiskOrder = true;
    drive.fusefat = true;
  } else if (subtype == "exfat" || subtype == "exfat-fuse") {
    drive.format = Format::Exfat;
  } else if (subtype.empty() && type == "fuseblk") {
    drive.format = DeviceFormat(mount.source);  // keeps by its format; lists its driver's own
  }
  if (drive.format != Format::Unknown && !drive.listsDiskOrder) drive.raw = RawSourceOfMount(mount, drive.format);
  return drive;
}

// false with errno when path cannot be examined.
bool Examine(const std::string& path, Drive* drive) {
  struct statfs system;
  if (statfs(path.c_str(), &system) != 0) return false;
  const unsigned long type = static_cast<unsigned long>(system.f_type) & 0xFFFFFFFFul;
  if (type == kMsdosMagic || type == kExfatMagic) {
    drive->format = type == kMsdosMagic ? Format::Fat : Format::Exfat;
    drive->kernel = true;
    drive->listsDiskOrder = true;
    return true;
  }
  if (type != kFuseMagic) return true;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  *drive = FuseDrive(path, info);
  return true;
}

// ----- the order on the medium -----

bool RawSourceOf(const std::string& folder, RawSource* source) {
  Drive drive;
  if (!Examine(folder, &drive) || drive.raw.device.empty()) return false;
  *source = drive.raw;
  return true;
}

// The names from the medium's root to folder, as its driver lists them.
bool PathOnMedium(const RawSource& source, const std::string& folder, std::vector<std::string>* names) {
  char resolved[PATH_MAX];
  if (!realpath(folder.c_str(), resolved) || !Below(resolved, source.mountPoint)) return false;
  const std::string inside = source.mountRoot + "/" + (resolved + (source.mountPoint == "/" ? 0 : source.mountPoint.size()));
  for (std::size_t start = 0; start < inside.size();) {
    std::size_t slash = inside.find('/', start);
    if (slash == std::string::npos) slash = inside.size();
    if (slash > start) names->push_back(inside.substr(start, slash - start));
    start = slash + 1;
  }
  return true;
}

// Reads, never writes: the device is opened read-only.
bool ReadDiskOrder(const RawSource& source, const std::string& folder, std::vector<RawEntry>* entries) {
  std::vector<std::string> names;
  if (!PathOnMedium(source, folder, &names)) return false;
  const int fd = open(source.device.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const VolumeReader read = [fd](uint64_t offset, void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
      const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got, offset += static_cast<uint64_t>(got), size -= static_cast<std::size_t>(got);
    }
    return true;
  };
  RawVolume volume;
  const bool ok = ReadRawVolume(read, &volume) && ReadRawDirectory(read, volume, names, entries);
  close(fd);
  return ok;
}

bool IsDots(const std::string& name) { return name == "." || name == ".."; }

// The medium holds exactly the names the driver lists: it is not behind.
bool SameNames(const std::vector<Listed>& listed, const std::vector<RawEntry>& entries) {
  std::vector<std::string_view> driver, medium;
  for (const Listed& entry : listed)
    if (!IsDots(entry.name)) driver.push_back(entry.name);
  for (const RawEntry& entry : entries) medium.push_back(entry.name);
  std::sort(driver.begin(), driver.end());
  std::sort(medium.begin(), medium.end());
  return driver == medium;
}

// Left in the driver's order when the medium cannot be read or does not hold
// what the driver lists (changes it has not written yet).
void PutInDiskOrder(const RawSource& source, const std::string& folder, std::vector<Listed>* listed) {
  std::vector<RawEntry> entries;
  if (!ReadDiskOrder(source, folder, &entries) || !SameNames(*listed, entries)) return;
  std::vector<Listed> ordered;
  std::unordered_map<std::string_view, bool> folders;
  for (const Listed& entry : *listed) {
    if (IsDots(entry.name)) ordered.push_back(entry);
    else folders.emplace(entry.name, entry.folder);
  }
  for (const RawEntry& entry : entries) ordered.push_back({entry.name, folders.at(entry.name)});
  *listed = std::move(ordered);
}

// The order of the folder at path (of its folder, for a file) can be read
// from its medium, and the medium is current there.
bool DiskOrderReadable(const RawSource& source, const std::string& path) {
  struct stat info;
  const std::string folder = stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) ? ParentOf(path) : path;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  std::vector<Listed> listed;
  const bool read = ReadListing(dir, &listed);
  closedir(dir);
  std::vector<RawEntry> entries;
  return read && ReadDiskOrder(source, folder, &entries) && SameNames(listed, entries);
}

int PosixKeepsWriteOrder(const char16_t* path) {
  if (!Usable(path)) return 0;
  const std::string bytes = ToBytes(path);
  Drive drive;
  if (!Examine(bytes, &drive)) return Fail(bytes);
  Succeed();
  return drive.format != Format::Unknown;
}

int PosixListsWriteOrder(const char16_t* path) {
  if (!Usable(path)) return 0;
  const std::string bytes = ToBytes(path);
  Drive drive;
  if (!Examine(bytes, &drive)) return Fail(bytes);
  if (drive.format == Format::Unknown) return Succeed(), 0;
  const bool lists = drive.listsDiskOrder || (!drive.raw.device.empty() && DiskOrderReadable(drive.raw, bytes));
  Succeed();
  return lists;
}

int PosixClusterSize(const char16_t* path, uint32_t* bytes) {
  if (!Usable(path)) return 0;
  if (!bytes) return FailWith(EINVAL);
  const std::string name = ToBytes(path);
  struct statvfs info;
  if (statvfs(name.c_str(), &info) != 0) return Fail(name);
  unsigned long size = info.f_bsize ? info.f_bsize : info.f_frsize;
  // fusefat's statfs says 1024 whatever the clusters; its stat tells them.
  Drive drive;
  struct stat entry;
  if (Examine(name, &drive) && drive.fusefat && stat(name.c_str(), &entry) == 0 && entry.st_blksize > 0)
    size = static_cast<unsigned long>(entry.st_blksize);
  *bytes = static_cast<uint32_t>(size);
  return Succeed();
}

// ----- how a directory stores its entries -----

constexpr uint32_t kFatFolderSlots = 65536;          // FAT: a folder's entries, "." and ".." included
constexpr uint32_t kExfatFolderSlots = 8u << 20;     // exFAT: 256 MiB of directory
constexpr unsigned long kFat16MostClusters = 65524;  // more clusters make a FAT32

// fusefat's mount names no image; the driver's own command line does: its
// last two words are the image and the mount point.
std::string FusefatImage(const std::string& mountPoint) {
  DIR* processes = opendir("/proc");
  if (!processes) return {};
  std::string image;
  while (dirent* process = readdir(processes)) {
    if (process->d_name[0] < '1' || process->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + process->d_name + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
    if (words.size() < 3 || words[0].find("fusefat") == std::string::npos) continue;
    // Relative words are the driver's, from its own working folder.
    char cwd[PATH_MAX];
    const ssize_t length = readlink((std::string("/proc/") + process->d_name + "/cwd").c_str(), cwd, sizeof cwd - 1);
    const std::string base = length > 0 ? std::string(cwd, static_cast<std::size_t>(length)) + "/" : "/";
    const auto fromDriver = [&base](const std::string& word) { return StartsWith(word, "/") ? word : base + word; };
    char resolved[PATH_MAX];
    if (!realpath(fromDriver(words[words.size() - 1]).c_str(), resolved) || mountPoint != resolved) continue;
    image = fromDriver(words[words.size() - 2]);
    break;
  }
  closedir(processes);
  return image;
}

// The number of entries a FAT12/16 root holds, from the boot sector of what
// backs the mount: 0 for a FAT32, -1 when it cannot be read.
int64_t RootEntriesOnMedium(const Mount& mount) {
  const std::string medium = mount.type == "fuse.fusefat" ? FusefatImage(mount.mountPoint) : mount.source;
  if (medium.empty()) return -1;
  int fd = open(medium.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  unsigned char sector[512];
  const bool read = pread(fd, sector, sizeof sector, 0) == static_cast<ssize_t>(sizeof sector);
  close(fd);
  if (!read || sector[510] != 0x55 || sector[511] != 0xAA) return -1;
  return sector[17] | (sector[18] << 8);
}

// A FAT12/16 root's fixed entries (0 for a FAT32 root, -1 not known): from
// the medium where it can be read, else from the kernel's vfat, which gives
// such a root the size of its region (a FAT has fewer than 65,525 clusters
// only as FAT12 or FAT16).
int64_t FixedRootEntries(const std::string& folder, const Mount& mount, bool kernelDriver) {
  const int64_t entries = RootEntriesOnMedium(mount);
  if (entries >= 0 || !kernelDriver) return entries;
  struct statvfs volume;
  struct stat root;
  if (statvfs(folder.c_str(), &volume) != 0 || stat(folder.c_str(), &root) != 0) return -1;
  if (volume.f_blocks > kFat16MostClusters) return 0;
  return root.st_size / 32;
}

int PosixDescribeDirectory(const char16_t* path, DirectoryGeometry* geometry) {
  if (!Usable(path)) return 0;
  if (!geometry) return FailWith(EINVAL);
  *geometry = DirectoryGeometry{DirectoryFormat::Unknown, 0, 0, ShortNames::UpperCase, 1, 0, 0};
  const std::string name = ToBytes(path);
  Drive drive;
  if (!Examine(name, &drive)) return Fail(name);
  if (drive.format == Format::Exfat) {
    geometry->format = DirectoryFormat::Exfat;
    geometry->slotLimit = kExfatFolderSlots;
    // Measured, the kernel's exfat and exfat-fuse alike; the attributes
    // were not (neither lets them be set here).
    geometry->movesKeepTime = 1;
    return Succeed();
  }
  if (drive.format != Format::Fat) return Succeed();
  geometry->format = DirectoryFormat::Fat;
  geometry->shortNames = drive.fusefat ? ShortNames::Never : ShortNames::UpperCase;
  geometry->renamesFolders = drive.fusefat ? 0 : 1;  // measured: a renamed folder comes out empty
  geometry->slotLimit = kFatFolderSlots;
  struct stat info;
  char resolved[PATH_MAX];
  Mount mount;
  if (stat(name.c_str(), &info) != 0 || !realpath(name.c_str(), resolved)) return Fail(name);
  if (!FindMount(resolved, &info.st_dev, &mount)) return Succeed();
  // Measured: the kernel's vfat keeps both; fusefat gives a moved file the
  // current time and keeps its attributes.
  geometry->movesKeepTime = drive.kernel && mount.type == "vfat";
  geometry->movesKeepAttributes = drive.fusefat || geometry->movesKeepTime;
  if (mount.mountPoint != resolved) return Succeed();
  // A FAT32 root grows as any folder does; a FAT12/16 one never.
  const int64_t fixed = FixedRootEntries(resolved, mount, !drive.fusefat);
  if (fixed > 0) {
    geometry->slotLimit = static_cast<uint32_t>(fixed);
    geometry->fixedSize = 1;
  } else if (fixed < 0) {
    geometry->slotLimit = 0;  // neither the medium nor the driver tells
  }
  return Succeed();
}

// ----- entry information -----

// The FAT attribute byte through the kernel's vfat ioctls (newer kernels'
// exfat answers them too). Only the kernel's own FAT and exFAT drivers are
// asked: FUSE drivers refuse the ioctls (ENOTTY, measured), and their mode
// bits follow the mount options, not the read-only bit (fusefat shows rwx on
// a read-only file), so without the ioctls nothing is told.
bool AttributesTold(const std::string& path) {
  struct statfs system;
  if (statfs(path.c_str(), &system) != 0) return false;
  const unsigned long type = static_cast<unsigned long>(system.f_type) & 0xFFFFFFFFul;
  return type == kMsdosMagic || type == kExfatMagic;
}

bool Refused(int code) { return code == ENOTTY || code == EINVAL || code == ENOSYS || code == ENOTSUP; }

// Opens a file or folder for the ioctls; -1 (errno set) otherwise.
int OpenForAttributes(const std::string& path, const struct stat& info) {
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    errno = ENOTTY;
    return -1;
  }
  return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0));
}

int64_t Nanoseconds(const struct timespec& time) {
  return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

struct timespec TimeOf(int64_t nanoseconds) {
  int64_t seconds = nanoseconds / 1000000000;
  int64_t rest = nanoseconds % 1000000000;
  if (rest < 0) {
    rest += 1000000000;
    --seconds;
  }
  return {static_cast<time_t>(seconds), static_cast<long>(rest)};
}

int PosixReadEntryInfo(const char16_t* path, EntryInfo* info) {
  if (!Usable(path)) return 0;
  if (!info) return FailWith(EINVAL);
  const std::string bytes = ToBytes(path);
  struct stat entry;
  if (lstat(bytes.c_str(), &entry) != 0) return Fail(bytes);
  info->modified = Nanoseconds(entry.st_mtim);
  info->attributes = 0;
  info->hasAttributes = 0;
  info->size = S_ISDIR(entry.st_mode) ? 0 : static_cast<uint64_t>(entry.st_size);
  if (AttributesTold(bytes)) {
    const int fd = OpenForAttributes(bytes, entry);
    uint32_t attributes = 0;
    if (fd >= 0 && ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0) {
      info->attributes = attributes & kEntryAttributes;
      info->hasAttributes = 1;
    }
    if (fd >= 0) close(fd);
  }
  return Succeed();
}

int PosixApplyEntryInfo(const char16_t* path, const EntryInfo* info) {
  if (!Usable(path)) return 0;
  if (!info) return FailWith(EINVAL);
  const std::string bytes = ToBytes(path);
  struct stat entry;
  if (lstat(bytes.c_str(), &entry) != 0) return Fail(bytes);
  // Both times given: with the access time left out (UTIME_OMIT) exfat-fuse
  // and fusefat keep the old modification time too and still succeed.
  const struct timespec times[2] = {entry.st_atim, TimeOf(info->modified)};
  if (utimensat(AT_FDCWD, bytes.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Fail(bytes);
  if (!info->hasAttributes || !AttributesTold(bytes)) return Succeed();
  const int fd = OpenForAttributes(bytes, entry);
  if (fd < 0) return Refused(errno) ? Succeed() : Fail(bytes);
  uint32_t attributes = 0;
  bool ok = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
  const uint32_t wanted = (attributes & ~kEntryAttributes) | (info->attributes & kEntryAttributes);
  if (ok && wanted != attributes) ok = ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &wanted) == 0;
  const int code = errno;
  close(fd);
  if (ok || Refused(code)) return Succeed();
  errno = code;
  return Fail(bytes);
}

// ----- flushing -----

int PosixFlushToDisk(const char16_t* path) {
  if (!Usable(path)) return 0;
  const std::string bytes = ToBytes(path);
  int fd = open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Fail(bytes);
  const bool ok = syncfs(fd) == 0;
  const int code = errno;
  close(fd);
  errno = code;
  return Report(ok, bytes);
}

}  // namespace

const FileServices platformFileServices = {
    .FindFirst = PosixFindFirst,
    .FindNext = PosixFindNext,
    .FindClose = PosixFindClose,
    .GetAttributes = PosixGetAttributes,
    .CreateFolder = PosixCreateFolder,
    .CreateEmptyFile = PosixCreateEmptyFile,
    .WriteNewFile = PosixWriteNewFile,
    .WriteNewFileFrom = PosixWriteNewFileFrom,
    .WriteNewFileFromBeforeSettle = PosixWriteNewFileFromBeforeSettle,
    .RemoveFolder = PosixRemoveFolder,
    .DeleteOneFile = PosixDeleteFile,
    .MoveOneFile = PosixMoveFile,
    .MoveIntoOwnFolder = PosixMoveIntoOwnFolder,
    .CopyOneFile = PosixCopyFile,
    .MoveFileReplace = PosixMoveFileReplace,
    .QueryFreeSpace = PosixGetFreeSpace,
    .OpenRead = PosixOpenRead,
    .ReadFile = PosixReadFile,
    .SeekFile = PosixSeekFile,
    .CloseFile = PosixCloseFile,
    .Separator = PosixSeparator,
    .IsDriveRoot = PosixIsDriveRoot,
    .IsSystemDrive = PosixIsSystemDrive,
    .SameDrive = PosixSameDrive,
    .FlushToDisk = PosixFlushToDisk,
    .SettleEntries = PosixFlushToDisk,  // syncfs: the whole file system at once
    .LastFailure = PosixLastFailure,
    .KeepsWriteOrder = PosixKeepsWriteOrder,
    .ListsWriteOrder = PosixListsWriteOrder,
    .ReadEntryInfo = PosixReadEntryInfo,
    .ApplyEntryInfo = PosixApplyEntryInfo,
    .ClusterSize = PosixClusterSize,
    .DescribeDirectory = PosixDescribeDirectory,
};
