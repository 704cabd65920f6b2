// Preloaded into a program under test: counts the calls that change a file
// system (made, removed, renamed, written, times set) and kills the process
// with SIGKILL just before the one numbered QELVO_KILL_AT, so that a test can
// cut a run off at an exact point; with QELVO_KILL_HOW=poweroff it powers the
// machine off there instead, without writing back what the kernel still
// holds (a virtual machine's power cut); with QELVO_KILL_HOW=stop it stops
// itself with SIGSTOP there, so that the test can pull the drive away before
// it goes on. With QELVO_KILL_COUNT set, the number of such calls is
// written to that file when the process exits; with QELVO_KILL_TRACE set,
// each one is listed there ("<number> <call> <path>"), and so is each flush
// (syncfs, fsync, fdatasync: not counted, listed with the number of the
// calls made before it), so that a test can cut a run off right after one.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <linux/reboot.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static atomic_long calls;
static long killAt = -1;
static int powerOff, stop;
static int traceFd = -1;

__attribute__((constructor)) static void ReadSettings(void) {
  const char* at = getenv("QELVO_KILL_AT");
  if (at != NULL) killAt = atol(at);
  const char* how = getenv("QELVO_KILL_HOW");
  powerOff = how != NULL && strcmp(how, "poweroff") == 0;
  stop = how != NULL && strcmp(how, "stop") == 0;
  const char* trace = getenv("QELVO_KILL_TRACE");
  if (trace != NULL) {
    int (*realOpen)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    traceFd = realOpen(trace, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  }
}

__attribute__((destructor)) static void WriteCount(void) {
  const char* path = getenv("QELVO_KILL_COUNT");
  if (path == NULL) return;
  const long counted = atomic_load(&calls);
  killAt = -1;
  FILE* out = fopen(path, "w");
  if (out == NULL) return;
  fprintf(out, "%ld\n", counted);
  fclose(out);
}

static void Trace(long number, const char* call, const char* path) {
  if (traceFd < 0) return;
  char line[4200];
  const int length = snprintf(line, sizeof line, "%ld %s %s\n", number, call, path ? path : "");
  ssize_t (*realWrite)(int, const void*, size_t) = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (length > 0) realWrite(traceFd, line, (size_t)(length < (int)sizeof line ? length : (int)sizeof line - 1));
}

static void CountCall(const char* call, const char* path) {
  const long number = atomic_fetch_add(&calls, 1) + 1;
  Trace(number, call, path);
  if (number != killAt) return;
  if (powerOff) syscall(SYS_reboot, LINUX_REBOOT_MAGIC1, LINUX_REBOOT_MAGIC2, LINUX_REBOOT_CMD_POWER_OFF, NULL);
  kill(getpid(), stop ? SIGSTOP : SIGKILL);
}

static int ChangesFiles(int flags) { return (flags & (O_CREAT | O_TRUNC | O_WRONLY | O_RDWR)) != 0; }

static int IsRegularFile(int fd) {
  struct stat info;
  return fd > 2 && fd != traceFd && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The path an open file was opened by, for the trace.
static void CountWrite(int fd) {
  char link[64], path[4096] = "";
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  if (traceFd >= 0) {
    const ssize_t length = readlink(link, path, sizeof path - 1);
    path[length > 0 ? length : 0] = 0;
  }
  CountCall("write", path);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int mkdir(const char* path, mode_t mode) { CountCall("mkdir", path); return NEXT(mkdir)(path, mode); }
int rmdir(const char* path) { CountCall("rmdir", path); return NEXT(rmdir)(path); }
int unlink(const char* path) { CountCall("unlink", path); return NEXT(unlink)(path); }
int unlinkat(int dir, const char* path, int flags) { CountCall("unlinkat", path); return NEXT(unlinkat)(dir, path, flags); }
int rename(const char* from, const char* to) { CountCall("rename", to); return NEXT(rename)(from, to); }
int renameat(int a, const char* from, int b, const char* to) { CountCall("renameat", to); return NEXT(renameat)(a, from, b, to); }
int renameat2(int a, const char* from, int b, const char* to, unsigned flags) {
  CountCall("renameat2", to);
  return NEXT(renameat2)(a, from, b, to, flags);
}
int utimensat(int dir, const char* path, const struct timespec times[2], int flags) {
  CountCall("utimensat", path);
  return NEXT(utimensat)(dir, path, times, flags);
}

// The path an open file was opened by, for the trace of a flush.
static void TraceFlush(const char* call, int fd) {
  if (traceFd < 0) return;
  char link[64], path[4096] = "";
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  path[length > 0 ? length : 0] = 0;
  Trace(atomic_load(&calls), call, path);
}

int syncfs(int fd) { TraceFlush("syncfs", fd); return NEXT(syncfs)(fd); }
int fsync(int fd) { TraceFlush("fsync", fd); return NEXT(fsync)(fd); }
int fdatasync(int fd) { TraceFlush("fdatasync", fd); return NEXT(fdatasync)(fd); }

ssize_t write(int fd, const void* data, size_t size) {
  if (IsRegularFile(fd)) CountWrite(fd);
  return NEXT(write)(fd, data, size);
}

#define OPEN_WITH_MODE(call, at, ...) \
  mode_t mode = 0;                    \
  if (flags & (O_CREAT | O_TMPFILE)) { \
    va_list rest;                     \
    va_start(rest, flags);            \
    mode = va_arg(rest, mode_t);      \
    va_end(rest);                     \
  }                                   \
  if (ChangesFiles(flags)) CountCall(#call, at); \
  return NEXT(call)(__VA_ARGS__, mode)

int open(const char* path, int flags, ...) { OPEN_WITH_MODE(open, path, path, flags); }
int open64(const char* path, int flags, ...) { OPEN_WITH_MODE(open64, path, path, flags); }
int openat(int dir, const char* path, int flags, ...) { OPEN_WITH_MODE(openat, path, dir, path, flags); }
int openat64(int dir, const char* path, int flags, ...) { OPEN_WITH_MODE(openat64, path, dir, path, flags); }
