#include "frontends/sort/sort_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/texts.h"
#include "frontends/sort/sort_console.h"
#include "frontends/sort/sort_run.h"
#include "frontends/sort/sort_texts.h"
#include "platform/name_codec.h"

namespace {
constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
constexpr int kPollMilliseconds = 200;

// A fresh inotify descriptor watching path and every folder below it; -1
// when path cannot be watched. The work of the run before is not seen.
int WatchTree(const std::string& path) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  if (inotify_add_watch(fd, path.c_str(), kChanges) < 0) {
    close(fd);
    return -1;
  }
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(path, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_directory(error) && !it->is_symlink(error))
      inotify_add_watch(fd, it->path().c_str(), kChanges);  // a folder that went meanwhile is no change to wait for
  return fd;
}

enum class Seen { Nothing, Changes, Gone };

// Reads what is queued; Gone when the watched path itself went.
Seen Drain(int fd) {
  alignas(inotify_event) char buffer[16384];
  Seen seen = Seen::Nothing;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return seen;
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->wd == 1 && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) return Seen::Gone;
      seen = Seen::Changes;
      at += sizeof(inotify_event) + event->len;
    }
  }
}

// Waits up to milliseconds for an event; false when interrupted first.
bool PollFor(int fd, int milliseconds) {
  pollfd one{fd, POLLIN, 0};
  const int ready = poll(&one, 1, milliseconds);
  return ready > 0;
}

// Until something changed and then nothing for settle seconds: Changes; Gone
// or Nothing (interrupted) otherwise.
Seen WaitForSettledChanges(int fd, int32_t settleSeconds) {
  while (!interruptAsked.load()) {
    if (!PollFor(fd, kPollMilliseconds)) continue;
    Seen seen = Drain(fd);
    if (seen != Seen::Changes) return seen;
    auto quietSince = std::chrono::steady_clock::now();
    while (!interruptAsked.load()) {
      if (PollFor(fd, kPollMilliseconds)) {
        if (Drain(fd) == Seen::Gone) return Seen::Gone;
        quietSince = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - quietSince >= std::chrono::seconds(settleSeconds)) {
        return Seen::Changes;
      }
    }
  }
  return Seen::Nothing;
}
}  // namespace

int32_t WatchAndSort(const SortRequest& request) {
  StartSortProgram(request);
  int32_t status = RunSortOnce(request);
  EndSortProgram();
  for (;;) {
    const int fd = WatchTree(request.path);
    if (fd < 0) {
      PrintError(Told(kTextSortCliCannotWatch, u"qelvo-sort", DecodeName(request.path), DecodeName(std::strerror(errno))));
      return 1;
    }
    PrintLine(Told(kTextSortCliWatching, DecodeName(request.path)));
    const Seen seen = WaitForSettledChanges(fd, request.settleSeconds);
    close(fd);
    if (seen != Seen::Changes) return status;
    StartSortProgram(request);
    status = RunSortOnce(request);
    EndSortProgram();
  }
}
