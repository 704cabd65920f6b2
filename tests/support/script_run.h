// Running programs from tests, and qelvo-script in particular: text in on
// standard input, standard output and error captured, the exit status kept.
// Programs are started with fork and exec from an argument vector; no shell.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::test {

struct ProcessRequest {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH (and the sbin folders) unless it has a '/'
  std::string input;              // written to standard input, which is then closed
  std::vector<std::string> env;   // "NAME=VALUE", added to the inherited environment (replacing the same NAME)
  std::optional<uid_t> uid;       // run as this user (supplementary groups dropped)
  std::optional<gid_t> gid;       // run with this group
  std::chrono::milliseconds timeout{std::chrono::minutes(2)};  // then the process group is killed
};

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally
  int signal = 0;     // the signal that ended it, 0 when none
  bool timedOut = false;
  std::string out;
  std::string err;
  bool ok() const { return exitCode == 0 && !timedOut; }
};

// Runs the request to its end. Throws std::runtime_error when the program cannot be started.
ProcessResult runProcess(const ProcessRequest& request);

// Starts request.argv in the background, in a process group of its own, with the
// given descriptors as standard input, output and error. Returns the pid; the
// caller reaps it. Throws std::runtime_error when the program cannot be started.
pid_t startProcess(const ProcessRequest& request, int inFd, int outFd, int errFd);

// The full path of program, or "" when it is not found.
std::string findProgram(const std::string& program);

// qelvo-script runs.
struct ScriptOptions {
  std::vector<std::string> args;  // command-line arguments after the program name
  std::vector<std::string> env;   // as ProcessRequest::env
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
  std::chrono::milliseconds timeout{std::chrono::minutes(2)};
};

using Record = std::vector<std::string>;  // one output line split at the tabs

struct ScriptResult {
  ProcessResult process;
  std::vector<std::string> lines;  // standard output, one entry per line, line feeds removed
  int exitCode() const { return process.exitCode; }
  const std::string& err() const { return process.err; }
  // The records whose first field is kind ("node", "row", "status", "menu", "message", ...), in output order.
  std::vector<Record> records(std::string_view kind) const;
  // Everything it printed and its status, for failure messages.
  std::string describe() const;
};

// Runs the built qelvo-script with script on standard input.
ScriptResult runScript(std::string_view script, const ScriptOptions& options = {});
std::string scriptPath();

std::vector<std::string> splitLines(std::string_view text);
Record splitTabs(std::string_view line);
std::vector<Record> recordsOfKind(const std::vector<std::string>& lines, std::string_view kind);
// A printed text back to the text: the pairs \n, \t and \\ become a line feed, a tab and a backslash.
std::string unescapeText(std::string_view text);

// Typed views of the usual records.
struct TreeNode {
  int depth = 0;
  std::string text;
  std::string flags;
  bool expanded() const { return flags.find('e') != std::string::npos; }
  bool selected() const { return flags.find('s') != std::string::npos; }
};
struct ListRow {
  int index = 0;
  std::string col0, col1, flags;
  bool selected() const { return flags.find('s') != std::string::npos; }
  bool focused() const { return flags.find('f') != std::string::npos; }
};
// Throw std::runtime_error on a malformed record (wrong field count, bad number).
std::vector<TreeNode> treeNodes(const ScriptResult& result);
std::vector<ListRow> listRows(const ScriptResult& result);
// The text of status part (0 or 1) as last printed; nullopt when never printed.
std::optional<std::string> statusText(const ScriptResult& result, int part);

}  // namespace qelvo::test
