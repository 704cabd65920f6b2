#include "frontends/sort/sort_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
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

// An inotify descriptor and the folder each of its watches is on.
struct TreeWatch {
  int fd = -1;
  std::map<int, std::string> folders;
};

// Watches folder and every folder below it; a folder that went meanwhile is
// no change to wait for.
void WatchFolders(TreeWatch& watch, const std::string& folder) {
  const int top = inotify_add_watch(watch.fd, folder.c_str(), kChanges);
  if (top >= 0) watch.folders[top] = folder;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_directory(error) || it->is_symlink(error)) continue;
    const int wd = inotify_add_watch(watch.fd, it->path().c_str(), kChanges);
    if (wd >= 0) watch.folders[wd] = it->path().string();
  }
}

// A fresh watch of path and every folder below it; fd -1 when path cannot
// be watched. The work of the run before is not seen.
TreeWatch WatchTree(const std::string& path) {
  TreeWatch watch;
  watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch.fd < 0) return watch;
  if (inotify_add_watch(watch.fd, path.c_str(), kChanges) < 0) {
    close(watch.fd);
    watch.fd = -1;
    return watch;
  }
  WatchFolders(watch, path);
  return watch;
}

enum class Seen { Nothing, Changes, Gone };

// Reads what is queued; Gone when the watched path itself went. A folder
// made or moved in is watched from now on, so what is copied into it later
// still counts as a change.
Seen Drain(TreeWatch& watch) {
  alignas(inotify_event) char buffer[16384];
  Seen seen = Seen::Nothing;
  for (;;) {
    const ssize_t got = read(watch.fd, buffer, sizeof buffer);
    if (got <= 0) return seen;
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->wd == 1 && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) return Seen::Gone;
      const auto folder = watch.folders.find(event->wd);
      if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0 &&
          folder != watch.folders.end())
        WatchFolders(watch, folder->second + "/" + event->name);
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
Seen WaitForSettledChanges(TreeWatch& watch, int32_t settleSeconds) {
  const int fd = watch.fd;
  while (!interruptAsked.load()) {
    if (!PollFor(fd, kPollMilliseconds)) continue;
    Seen seen = Drain(watch);
    if (seen != Seen::Changes) return seen;
    auto quietSince = std::chrono::steady_clock::now();
    while (!interruptAsked.load()) {
      if (PollFor(fd, kPollMilliseconds)) {
        if (Drain(watch) == Seen::Gone) return Seen::Gone;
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
    TreeWatch watch = WatchTree(request.path);
    if (watch.fd < 0) {
      PrintError(Told(kTextSortCliCannotWatch, u"qelvo-sort", DecodeName(request.path), DecodeName(std::strerror(errno))));
      return 1;
    }
    PrintLine(Told(kTextSortCliWatching, DecodeName(request.path)));
    const Seen seen = WaitForSettledChanges(watch, request.settleSeconds);
    close(watch.fd);
    if (seen != Seen::Changes) return status;
    StartSortProgram(request);
    status = RunSortOnce(request);
    EndSortProgram();
  }
}
