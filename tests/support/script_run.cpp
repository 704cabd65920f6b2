/*
 * Runs a program as a child process, feeds it input, captures its output and parses tab-separated
 * lines into records. runScript fills a request for runProcess, which has startProcess fork and
 * exec, moves data through three pipes with poll, and reaps the child. splitLines cuts the
 * captured output, and treeNodes, listRows and statusText select records by kind and check them. A
 * failed start or a malformed record throws, while a bad exit, a signal or a timeout is returned
 * as data.
 */
#include "tests/support/script_run.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace qelvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// A write to a pipe whose reader has gone must fail with EPIPE, not end the test.
void ignoreSigpipe() {
  static const bool done = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

// The default argument is evaluated at each call, so errno is read there; startProcess passes the
// child's value explicitly.
std::runtime_error sysError(const std::string& what, int err = errno) {
  return std::runtime_error(what + ": " + std::strerror(err));
}

// Sole owner of a descriptor, -1 for none. Copying is deleted because a second owner would close
// the same number twice.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

void makePipe(Fd& readEnd, Fd& writeEnd) {
  int p[2];
  // Without O_CLOEXEC the child would inherit the write end of its own standard input and never
  // see end of file there.
  if (pipe2(p, O_CLOEXEC) != 0) throw sysError("pipe2");
  readEnd.fd = p[0];
  writeEnd.fd = p[1];
}

std::vector<std::string> buildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const std::string& add : extra) {
    // The '=' stays in the compared prefix, so adding A=1 replaces A=0 but leaves AB=2 alone.
    const std::string name = add.substr(0, add.find('=') + 1);
    std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size(), name) == 0; });
    env.push_back(add);
  }
  return env;
}

// The null-ended array execve expects. It points into strings, which must outlive it unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

std::string waitStatusText(const ProcessResult& r) {
  if (r.timedOut) return "timed out";
  if (r.signal) return "killed by signal " + std::to_string(r.signal);
  return "exit " + std::to_string(r.exitCode);
}

}  // namespace

std::string findProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = std::string(path ? path : "/usr/bin:/bin") + ":/usr/local/sbin:/usr/sbin:/sbin";
  std::istringstream in(dirs);
  std::string dir;
  while (std::getline(in, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

pid_t startProcess(const ProcessRequest& request, int inFd, int outFd, int errFd) {
  ignoreSigpipe();
  if (request.argv.empty()) throw std::runtime_error("startProcess: empty argv");
  const std::string path = findProgram(request.argv[0]);
  if (path.empty()) throw std::runtime_error("program not found: " + request.argv[0]);
  // Everything that allocates is done before the fork: in the child, a heap lock held by another
  // thread would never be released.
  std::vector<std::string> args = request.argv;
  std::vector<std::string> env = buildEnvironment(request.env);
  std::vector<char*> argvp = pointers(args);
  std::vector<char*> envp = pointers(env);

  // The child reports a failed exec through this pipe; a successful exec closes it.
  Fd errRead, errWrite;
  makePipe(errRead, errWrite);

  const pid_t pid = fork();
  if (pid < 0) throw sysError("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    int stage = 0;
    // The new group's id is the child's pid, which lets runProcess reach the child and its
    // descendants with kill(-pid).
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    if (dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) goto fail;
    stage = 1;
    // Groups go first and the user last, since after setuid to an ordinary user the process may no
    // longer change its groups.
    if ((request.uid || request.gid) && setgroups(0, nullptr) != 0) goto fail;
    if (request.gid && setgid(*request.gid) != 0) goto fail;
    if (request.uid && setuid(*request.uid) != 0) goto fail;
    stage = 2;
    execve(path.c_str(), argvp.data(), envp.data());
  fail:
    // stage is the parent's index into stages, and errno the reason. An execve failing with ENOENT
    // sends stage 2 and reads "(exec): No such file or directory".
    int report[2] = {stage, errno};
    (void)!write(errWrite.fd, report, sizeof report);
    _exit(127);
  }
  // The parent's copy must be closed first, or the read below would never reach end of file after
  // a successful exec.
  errWrite.reset();
  int report[2];
  ssize_t got;
  do got = read(errRead.fd, report, sizeof report);
  while (got < 0 && errno == EINTR);
  // End of file, 0 bytes, means no failure was reported. A failed child is reaped here because the
  // caller gets no pid for it.
  if (got == static_cast<ssize_t>(sizeof report)) {
    int status;
    waitpid(pid, &status, 0);
    static const char* const stages[] = {"redirecting", "changing user", "exec"};
    throw sysError(std::string("starting ") + path + " (" + stages[report[0]] + ")", report[1]);
  }
  return pid;
}

ProcessResult runProcess(const ProcessRequest& request) {
  Fd inRead, inWrite, outRead, outWrite, errRead, errWrite;
  makePipe(inRead, inWrite);
  makePipe(outRead, outWrite);
  makePipe(errRead, errWrite);
  const pid_t pid = startProcess(request, inRead.fd, outWrite.fd, errWrite.fd);
  // The child has its own copies by now. An outWrite or errWrite left open here would hold back
  // end of file until the deadline.
  inRead.reset();
  outWrite.reset();
  errWrite.reset();
  // With blocking descriptors, a large input could stall in write while the child stalls on a full
  // output pipe.
  for (int fd : {inWrite.fd, outRead.fd, errRead.fd}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

  ProcessResult result;
  const auto deadline = Clock::now() + request.timeout;
  size_t written = 0;
  if (request.input.empty()) inWrite.reset();
  char buffer[65536];
  // Ends at end of file on both outputs, not at the child's exit, so a descendant still holding
  // them keeps the loop going until the deadline.
  while (outRead.fd >= 0 || errRead.fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    pollfd fds[3];
    int n = 0;
    if (inWrite.fd >= 0) fds[n++] = {inWrite.fd, POLLOUT, 0};
    if (outRead.fd >= 0) fds[n++] = {outRead.fd, POLLIN, 0};
    if (errRead.fd >= 0) fds[n++] = {errRead.fd, POLLIN, 0};
    // The one-second cap keeps a long timeout within int; a turn without events just recomputes
    // the time left.
    const int ready = poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) throw sysError("poll");
    if (ready <= 0) continue;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inWrite.fd) {
        const ssize_t w = write(inWrite.fd, request.input.data() + written, request.input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // Closing after the last byte gives the child end of file. EPIPE closes it too without
        // failing the run, because a program may exit before reading all its input.
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == request.input.size()) inWrite.reset();
        continue;
      }
      Fd& source = fds[i].fd == outRead.fd ? outRead : errRead;
      std::string& sink = fds[i].fd == outRead.fd ? result.out : result.err;
      const ssize_t r = read(source.fd, buffer, sizeof buffer);
      if (r > 0)
        sink.append(buffer, static_cast<size_t>(r));
      else if (r == 0 || (errno != EAGAIN && errno != EINTR))
        source.reset();
    }
  }
  inWrite.reset();

  int status = 0;
  for (;;) {
    // A child may close both outputs and keep running, so the deadline still counts here. After a
    // timeout the kill repeats until waitpid returns the child; output gathered so far is kept.
    if (!result.timedOut && Clock::now() >= deadline) result.timedOut = true;
    if (result.timedOut) kill(-pid, SIGKILL);  // it and anything it started in its group
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) throw sysError("waitpid");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string scriptPath() {
#ifdef QELVO_SCRIPT_PATH
  return QELVO_SCRIPT_PATH;
#else
  return "qelvo-script";
#endif
}

ScriptResult runScript(std::string_view script, const ScriptOptions& options) {
  ProcessRequest request;
  request.argv.push_back(scriptPath());
  request.argv.insert(request.argv.end(), options.args.begin(), options.args.end());
  request.input = std::string(script);
  // The user's own sort settings stay out of a test unless it names a file.
  request.env = {"QELVO_CONFIG=/dev/null/qelvo.conf"};
  // Coming after the default, a QELVO_CONFIG in options.env replaces it. The default path cannot
  // exist, as /dev/null is not a folder.
  request.env.insert(request.env.end(), options.env.begin(), options.env.end());
  request.uid = options.uid;
  request.gid = options.gid;
  request.timeout = options.timeout;
  ScriptResult result;
  result.process = runProcess(request);
  result.lines = splitLines(result.process.out);
  return result;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final line feed adds no empty entry: "a\n\nb\n" gives a, an empty line and b.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Yields at least one field, even for an empty line, so callers can read r[0] without a check.
Record splitTabs(std::string_view line) {
  Record fields;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find('\t', start);
    fields.emplace_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::vector<Record> recordsOfKind(const std::vector<std::string>& lines, std::string_view kind) {
  std::vector<Record> found;
  for (const std::string& line : lines) {
    Record r = splitTabs(line);
    if (r[0] == kind) found.push_back(std::move(r));
  }
  return found;
}

std::vector<Record> ScriptResult::records(std::string_view kind) const { return recordsOfKind(lines, kind); }

std::string ScriptResult::describe() const {
  std::string d = "qelvo-script: " + waitStatusText(process) + "\n--- stdout ---\n" + process.out;
  if (!process.out.empty() && process.out.back() != '\n') d += '\n';
  d += "--- stderr ---\n" + process.err;
  return d;
}

std::string unescapeText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // Both characters of a pair are consumed at once, so two backslashes followed by n give a
    // backslash and an n, not a line feed.
    if (text[i] == '\\' && (next == 'n' || next == 't' || next == '\\')) {
      out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

int number(const std::string& field, const Record& r) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(field.c_str(), &end, 10);
  // strtol turns an empty field into 0 without an error, hence the separate test; *end catches
  // trailing text such as 12x.
  if (field.empty() || *end != '\0' || errno != 0) {
    std::string joined;
    for (const std::string& f : r) joined += (joined.empty() ? "" : "\\t") + f;
    throw std::runtime_error("not a number in record: " + joined);
  }
  return static_cast<int>(v);
}

void expectFields(const Record& r, size_t n) {
  if (r.size() != n)
    throw std::runtime_error(r[0] + " record with " + std::to_string(r.size()) + " fields, expected " +
                             std::to_string(n));
}

}  // namespace

std::vector<TreeNode> treeNodes(const ScriptResult& result) {
  std::vector<TreeNode> nodes;
  for (const Record& r : result.records("node")) {
    expectFields(r, 4);
    nodes.push_back({number(r[1], r), unescapeText(r[2]), r[3]});
  }
  return nodes;
}

std::vector<ListRow> listRows(const ScriptResult& result) {
  std::vector<ListRow> rows;
  for (const Record& r : result.records("row")) {
    expectFields(r, 5);
    rows.push_back({number(r[1], r), unescapeText(r[2]), unescapeText(r[3]), r[4]});
  }
  return rows;
}

std::optional<std::string> statusText(const ScriptResult& result, int part) {
  std::optional<std::string> text;
  for (const Record& r : result.records("status")) {
    expectFields(r, 3);
    // Later records overwrite earlier ones, and an empty text still counts as printed.
    if (number(r[1], r) == part) text = unescapeText(r[2]);
  }
  return text;
}

}  // namespace qelvo::test
