// File services on POSIX (Linux). Paths arrive as UTF-16 with '/' separators
// and go to the system as the bytes EncodeName gives; names coming back are
// decoded losslessly, so any name read from a folder can be handed back.
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/name_codec.h"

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

// ----- enumeration -----

struct FindState {
  DIR* dir;
};

// Fills data from the next entry that has a name which fits; 0 at the end.
int NextEntry(FindState* state, FindData* data) {
  for (;;) {
    errno = 0;
    dirent* entry = readdir(state->dir);
    if (!entry) return 0;
    if (!DecodeNameInto(entry->d_name, std::strlen(entry->d_name), data->name, kMaxPath))
      continue;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      // lstat relative to the open folder: the link itself, never its target.
      struct stat info;
      folder = fstatat(dirfd(state->dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(info.st_mode);
    }
    data->attributes = folder ? kFileAttributeDirectory : kFileAttributeNormal;
    return 1;
  }
}

FindHandle PosixFindFirst(const char16_t* pattern, FindData* data) {
  if (!pattern || !data) return nullptr;
  std::u16string text(pattern);
  const std::u16string suffix = u"/*.*";
  if (text.size() < suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
    return nullptr;
  text.resize(text.size() - suffix.size());
  std::string folder = text.empty() ? std::string("/") : EncodeName(text);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return nullptr;
  auto* state = new FindState{dir};
  if (!NextEntry(state, data)) {
    closedir(dir);
    delete state;
    return nullptr;
  }
  return state;
}

int PosixFindNext(FindHandle handle, FindData* data) {
  if (!handle || !data) return 0;
  return NextEntry(static_cast<FindState*>(handle), data);
}

void PosixFindClose(FindHandle handle) {
  if (!handle) return;
  auto* state = static_cast<FindState*>(handle);
  closedir(state->dir);
  delete state;
}

// ----- attributes and single-entry changes -----

uint32_t PosixGetAttributes(const char16_t* path) {
  if (!path) return kInvalidFileAttributes;
  struct stat info;
  if (lstat(ToBytes(path).c_str(), &info) != 0) return kInvalidFileAttributes;
  return S_ISDIR(info.st_mode) ? kFileAttributeDirectory : kFileAttributeNormal;
}

int PosixCreateFolder(const char16_t* path) {
  return path && mkdir(ToBytes(path).c_str(), 0777) == 0;
}

// A link is not a folder here (enumeration reports it as a file), so rmdir
// refusing it is right: DeleteOneFile removes links.
int PosixRemoveFolder(const char16_t* path) { return path && rmdir(ToBytes(path).c_str()) == 0; }

int PosixDeleteFile(const char16_t* path) { return path && unlink(ToBytes(path).c_str()) == 0; }

// ----- move without replacing -----

int RenameNoReplace(const char* from, const char* to) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* RENAME_NOREPLACE */));
#endif
}

int PosixMoveFile(const char16_t* from, const char16_t* to) {
  if (!from || !to) return 0;
  std::string source = ToBytes(from);
  std::string target = ToBytes(to);
  if (RenameNoReplace(source.c_str(), target.c_str()) == 0) return 1;
  if (errno != EINVAL && errno != ENOSYS) return 0;

  // The file system does not take the flag (FUSE drivers often do not).
  // Check, then rename: another process creating the destination between
  // the two calls would be replaced. The folders this program edits are its
  // own while it works on them.
  struct stat info;
  if (lstat(target.c_str(), &info) == 0) {
    errno = EEXIST;
    return 0;
  }
  if (errno != ENOENT) return 0;
  return rename(source.c_str(), target.c_str()) == 0;
}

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

// Recreates the link at source as a new link at target; fails when target exists.
bool CopyLink(const std::string& source, const std::string& target) {
  char linkTarget[PATH_MAX + 1];
  ssize_t length = readlink(source.c_str(), linkTarget, sizeof linkTarget);
  if (length < 0) return false;
  if (length >= static_cast<ssize_t>(sizeof linkTarget) - 1) {  // may have been cut
    errno = ENAMETOOLONG;
    return false;
  }
  linkTarget[length] = 0;
  return symlink(linkTarget, target.c_str()) == 0;
}

// Copies a regular file to a new file (O_EXCL) with the same bytes, mode and
// modification time. Leaves nothing behind when it fails. Like a copy on
// Windows it does not wait for the disk: callers that must, flush.
bool CopyRegular(const std::string& source, const std::string& target) {
  int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info;
  if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(in);
    return false;
  }
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  bool ok = CopyBytes(in, out) && futimens(out, times) == 0;
  close(in);
  if (close(out) != 0) ok = false;
  if (!ok) {
    int saved = errno;
    unlink(target.c_str());
    errno = saved;
  }
  return ok;
}

// A regular file or a link (copied as a link); anything else fails.
bool CopyEntry(const std::string& source, const std::string& target) {
  struct stat info;
  if (lstat(source.c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return CopyLink(source, target);
  if (S_ISREG(info.st_mode)) return CopyRegular(source, target);
  errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  return false;
}

int PosixCopyFile(const char16_t* from, const char16_t* to) {
  if (!from || !to) return 0;
  return CopyEntry(ToBytes(from), ToBytes(to));
}

// ----- move with replacing -----

bool SyncPath(const std::string& path, int flags) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Some file systems (FUSE drivers among them) cannot sync a folder; the
// rename is then as durable as they make it.
bool SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
  close(fd);
  return ok;
}

// A link has no data of its own to sync; its folder holds it.
bool SyncEntry(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISLNK(info.st_mode) && !SyncPath(path, O_NOFOLLOW)) return false;
  return SyncFolder(ParentOf(path));
}

int ReplaceAcrossDrives(const std::string& source, const std::string& target) {
  struct stat info;
  if (lstat(source.c_str(), &info) != 0) return 0;
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    errno = EXDEV;
    return 0;
  }
  std::string folder = ParentOf(target);
  struct stat existing;
  if (lstat(target.c_str(), &existing) != 0 && errno == ENOENT) {
    // Nothing to replace: copy straight to the destination, so the folder
    // gets exactly one new entry (a temporary name would leave a hole in
    // its order). The source goes only once the copy is on disk.
    if (!CopyEntry(source, target)) return 0;
    if (!SyncEntry(target)) return 0;
    return unlink(source.c_str()) == 0;
  }
  // Copy beside the destination first, so the destination is replaced in
  // one rename and is never left half-written.
  static std::atomic<unsigned> counter{0};  // only makes names distinct; collisions are retried
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = folder + "/.qelvo-" + std::to_string(getpid()) + "-" +
                std::to_string(++counter) + ".tmp";
    if (CopyEntry(source, temporary)) break;
    if (errno != EEXIST || attempt >= 100) return 0;
  }
  if (!SyncEntry(temporary) || rename(temporary.c_str(), target.c_str()) != 0) {
    int saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    return 0;
  }
  if (!SyncFolder(folder)) return 0;
  return unlink(source.c_str()) == 0;
}

int PosixMoveFileReplace(const char16_t* from, const char16_t* to) {
  if (!from || !to) return 0;
  std::string source = ToBytes(from);
  std::string target = ToBytes(to);
  // Within one file system a rename moves no data, so there is nothing to
  // wait for (as on Windows); a save flushes the drive once at its end.
  if (rename(source.c_str(), target.c_str()) == 0) return 1;
  if (errno != EXDEV) return 0;
  return ReplaceAcrossDrives(source, target);
}

// ----- free space -----

int PosixGetFreeSpace(const char16_t* path, uint64_t* available, uint64_t* total) {
  if (!path) return 0;
  struct statvfs info;
  if (statvfs(ToBytes(path).c_str(), &info) != 0) return 0;
  if (available) *available = uint64_t(info.f_bavail) * info.f_frsize;
  if (total) *total = uint64_t(info.f_blocks) * info.f_frsize;
  return 1;
}

// ----- reading -----

struct OpenFile {
  int fd;
};

// POSIX has no share modes: others can still write while we read. Only
// regular files open (no folders; a FIFO cannot block the open).
FileHandle PosixOpenRead(const char16_t* path) {
  if (!path) return nullptr;
  int fd = open(ToBytes(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  // O_NONBLOCK kept the open from waiting on a FIFO; reads of a regular
  // file never wait on it, so it can stay.
  return new OpenFile{fd};
}

int PosixReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
  if (got) *got = 0;
  if (!file || (!buffer && size > 0)) return 0;
  int fd = static_cast<OpenFile*>(file)->fd;
  char* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (got) *got = done;
  return 1;
}

int PosixSeekFile(FileHandle file, int64_t offset, int fromEnd) {
  if (!file) return 0;
  int fd = static_cast<OpenFile*>(file)->fd;
  // lseek itself refuses a negative result and leaves the position alone.
  return lseek(fd, static_cast<off_t>(offset), fromEnd ? SEEK_END : SEEK_SET) >= 0;
}

void PosixCloseFile(FileHandle file) {
  if (!file) return;
  auto* open = static_cast<OpenFile*>(file);
  close(open->fd);
  delete open;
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

// ----- flushing -----

int PosixFlushToDisk(const char16_t* path) {
  if (!path) return 0;
  int fd = open(ToBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  bool ok = syncfs(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

const FileServices platformFileServices = {
    PosixFindFirst,     PosixFindNext,      PosixFindClose,       PosixGetAttributes,
    PosixCreateFolder,  PosixRemoveFolder,  PosixDeleteFile,      PosixMoveFile,
    PosixCopyFile,      PosixMoveFileReplace, PosixGetFreeSpace,  PosixOpenRead,
    PosixReadFile,      PosixSeekFile,      PosixCloseFile,       PosixSeparator,
    PosixIsDriveRoot,   PosixIsSystemDrive, PosixSameDrive,     PosixFlushToDisk,
};
