#include "platform/posix/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
bool ReadAll(int fd, std::vector<uint8_t>* bytes) {
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a file that shrank meanwhile is not trusted either
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

RegularFileRead ReadRegularFile(const std::string& path, size_t mostBytes, std::vector<uint8_t>* bytes) {
  bytes->clear();
  struct stat seen {};
  // stat, not lstat: a link to a regular file is as good as the file.
  if (::stat(path.c_str(), &seen) != 0)
    return errno == ENOENT && ::lstat(path.c_str(), &seen) != 0 ? RegularFileRead::Missing
                                                                 : RegularFileRead::Refused;
  if (!S_ISREG(seen.st_mode) || seen.st_size < 0 || static_cast<uint64_t>(seen.st_size) > mostBytes)
    return RegularFileRead::Refused;
  // What is there may have changed since: the open never waits, and what it
  // opened is checked again.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? RegularFileRead::Missing : RegularFileRead::Refused;
  struct stat opened {};
  bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size >= 0 &&
            static_cast<uint64_t>(opened.st_size) <= mostBytes;
  if (ok) {
    bytes->resize(static_cast<size_t>(opened.st_size));
    ok = ReadAll(fd, bytes);
  }
  ::close(fd);
  if (ok) return RegularFileRead::Read;
  bytes->clear();
  return RegularFileRead::Refused;
}
