/*
 * Runs shell scripts in a virtual machine by starting the repository's bash scripts as child
 * processes and collecting their output. Availability is settled once per process by prepare.sh; a
 * run then writes the script to a temporary file, waits for one of the machine's VM slots, and
 * hands file and images to run.sh. Both go through one helper that enforces a deadline and turns
 * the child's end into an exit code, where -1 means no normal exit.
 */
#include "tests/support/kernel_vm.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#ifndef QELVO_SOURCE_DIR
#error "QELVO_SOURCE_DIR must name the repository root"
#endif

namespace qelvo::test {
namespace {

std::string sourceDir() { return QELVO_SOURCE_DIR; }

struct Outcome {
  int exitCode = -1;
  std::string output;
};

// Runs argv (argv[0] looked up in PATH) with standard output and error
// captured together and standard input empty, in a process group of its own
// that is killed when it outlives timeout.
Outcome runCaptured(const std::vector<std::string>& argv, std::chrono::seconds timeout) {
  // The exit code stays -1 unless the child exits by itself, so a failed pipe or fork, a timeout
  // and death by a signal all read as -1. The timeout message uses argv[1], so argv needs at least
  // two entries.
  Outcome result;
  int fds[2];
  // Close-on-exec keeps the pipe out of other programs; the copies dup2 makes on descriptors 1 and
  // 2 lack the flag and survive the exec.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result.output = std::string("pipe2: ") + std::strerror(errno);
    return result;
  }
  const std::string vmDir = KernelVmDir();
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    result.output = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    setpgid(0, 0);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(fds[1], 1) < 0 || dup2(fds[1], 2) < 0) _exit(127);
    // Hands the scripts the folder this process settled on, also when the variable was unset and
    // the default applies.
    setenv("QELVO_VM_DIR", vmDir.c_str(), 1);
    // An ignored signal stays ignored across exec, so the default is restored for the script's own
    // pipelines.
    signal(SIGPIPE, SIG_DFL);
    execvp(args[0], args.data());
    const std::string msg = std::string("cannot run ") + args[0] + ": " + std::strerror(errno) + "\n";
    (void)!write(2, msg.data(), msg.size());
    _exit(127);
  }
  setpgid(pid, pid);  // also here, so the kill below cannot miss it
  // While the parent held a write end, read would not report the end of the output.
  close(fds[1]);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool killed = false;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Checked on each round, so a child that keeps printing is still cut off at the deadline.
    if (left.count() <= 0) {
      // The negative number addresses the whole process group, which takes in what the script
      // started as well.
      kill(-pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the last write end is closed, those inherited by the child's own children
    // included.
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (killed) {
    result.output += "kernel_vm: " + argv[1] + " killed after " + std::to_string(timeout.count()) + " s\n";
  } else if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

// The last line of text that is not blank.
std::string lastLine(const std::string& text) {
  // For "a\nwhy\n\n" the last nonblank is at 4 and the newline before it at 1, so three characters
  // from 2 on are returned: "why".
  const size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return "";
  const size_t newline = text.rfind('\n', end);
  const size_t start = newline == std::string::npos ? 0 : newline + 1;
  return text.substr(start, end + 1 - start);
}

}  // namespace

std::string KernelVmDir() {
  const char* env = std::getenv("QELVO_VM_DIR");
  if (env && *env) return env;
  return sourceDir() + "/build/vm";
}

bool KernelVmAvailable(std::string* reason) {
  static std::once_flag once;
  static bool available = false;
  static std::string why;
  // Threads that arrive during the preparation wait here and then share its answer, a failure
  // included: it is not tried again.
  std::call_once(once, [] {
    // The first preparation downloads the kernel package and builds the initramfs.
    const Outcome prepared =
        runCaptured({"bash", sourceDir() + "/tests/vm/prepare.sh", KernelVmDir()}, std::chrono::minutes(10));
    available = prepared.exitCode == 0;
    if (!available) {
      why = lastLine(prepared.output);
      if (why.empty()) why = "tests/vm/prepare.sh failed (exit " + std::to_string(prepared.exitCode) + ")";
    }
  });
  if (!available && reason) *reason = why;
  return available;
}

namespace {
// How many VMs may run at once on this machine, whichever tests start them:
// each takes two processors and about 1.5 GiB.
int VmSlots() {
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // With 16 GiB this gives 10; on 8 processors the smaller figure, 4, then wins. An unknown memory
  // size counts as room for one, and the result is at least 1.
  const long byMemory = pages > 0 && pageSize > 0 ? static_cast<long>((static_cast<double>(pages) * pageSize) / (1.5 * (1 << 30))) : 1;
  return static_cast<int>(std::max(1L, std::min(processors / 2, byMemory)));
}

// Holds one of the machine's VM slots (a lock on a file) until destroyed;
// waits while every slot is taken.
class VmSlot {
 public:
  VmSlot() {
    const std::string folder = "/tmp/qelvo-vm-slots";
    mkdir(folder.c_str(), 0777);
    const int slots = VmSlots();
    for (;;) {
      for (int k = 0; k < slots; ++k) {
        const std::string path = folder + "/slot-" + std::to_string(k);
        // Each open makes a lock owner of its own, so slots also exclude threads of one process.
        // Close-on-exec matters because an inherited descriptor would keep the slot taken after
        // this object is gone.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return;  // no slots to be had: run unlimited
        // Does not block, so a busy slot leads on to the next one. The kernel drops the lock when
        // its holder dies, so a crashed test leaves no slot taken.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
          fd_ = fd;
          return;
        }
        close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  ~VmSlot() {
    if (fd_ >= 0) close(fd_);
  }
  VmSlot(const VmSlot&) = delete;
  VmSlot& operator=(const VmSlot&) = delete;

 private:
  int fd_ = -1;
};
}  // namespace

KernelVmResult RunInKernelVm(const std::vector<std::string>& images, const std::string& script,
                             int timeoutSeconds) {
  KernelVmResult result;
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qelvo-vm-script.XXXXXX";
  // Fills in the X's in place, so path names the created file from here on.
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    result.output = "kernel_vm: mkstemp " + path + ": " + std::strerror(errno);
    return result;
  }
  size_t done = 0;
  while (done < script.size()) {
    const ssize_t n = write(fd, script.data() + done, script.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A write may take only part of the data; the next round goes on from there.
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != script.size()) {
    result.output = "kernel_vm: cannot write " + path;
    unlink(path.c_str());
    return result;
  }

  std::vector<std::string> argv{"bash", sourceDir() + "/tests/vm/run.sh", "--timeout", std::to_string(timeoutSeconds)};
  for (const std::string& image : images) {
    argv.push_back("--image");
    argv.push_back(image);
  }
  argv.push_back("--");
  argv.push_back(path);
  // run.sh kills the VM at its timeout; this bound only catches run.sh itself hanging.
  const VmSlot slot;
  // The slot is already held here and the deadline starts inside the call, so time spent queueing
  // does not count. The default of 240 s gives a bound of 360 s.
  const Outcome ran = runCaptured(argv, std::chrono::seconds(timeoutSeconds + 120));
  // The script file has to outlast the run, since run.sh is given its path and not its text.
  unlink(path.c_str());
  result.exitCode = ran.exitCode;
  result.output = ran.output;
  return result;
}

std::string CaptureCommand(const std::string& command, int* status) {
  std::string out;
  *status = -1;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // Follows the reading to the end: a command with much output would otherwise block on a full
  // pipe while this waits for it.
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::ostream& operator<<(std::ostream& os, const KernelDriver& driver) { return os << driver.name; }

const KernelDriver kKernelVfat{"vfat", "vfat -o utf8", "mkfs.fat -F 32", "fsck.fat -n", true};
const KernelDriver kKernelExfat{"exfat", "exfat", "mkfs.exfat", "fsck.exfat -n", false};

std::vector<std::string> TabFields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  // Empty fields between tabs are kept, so positions hold: "a\t\tb" gives "a", "" and "b".
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

}  // namespace qelvo::test
