// The options of qelvo-script's command line, through the built program.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_options.h"
#include "tests/support/script_run.h"

namespace {

using qelvo::test::ScriptOptions;
using qelvo::test::runScript;

TEST(CommandOptions, WordsAreReadAsOptionsOnlyWhenTheyStartWithADash) {
  struct Case {
    const char* word;
    CommandOption option;
  };
  // Words are matched whole: "--helpme" is unknown and not a call for help, and a lone "-" is no
  // option although it starts with a dash.
  const Case cases[] = {
      {"--help", kOptionHelp}, {"-h", kOptionHelp},       {"--version", kOptionVersion},
      {"--", kOptionEnd},      {"-", kOptionNone},        {"/media/usb", kOptionNone},
      {"-x", kOptionUnknown},  {"--helpme", kOptionUnknown}, {"script-file", kOptionNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadCommandOption(c.word), c.option) << c.word;
}

TEST(CommandOptions, ScriptProgramPrintsUsageOrVersionOrRefusesAnUnknownOption) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int exitCode;
    const char* out;  // a piece of standard output, "" for none expected
    const char* err;
  };
  const Case cases[] = {
      {{"--help"}, {}, 0, "使い方: qelvo-script [ファイル]", ""},
      {{"-h"}, {}, 0, "--version", ""},
      {{"--help"}, {"QELVO_LANG=en"}, 0, "Usage: qelvo-script [FILE]", ""},
      {{"--version"}, {}, 0, "qelvo-script " QELVO_VERSION "\n", ""},  // the project's version
      {{"--frobnicate"}, {}, 2, "", "qelvo-script: 不明なオプション --frobnicate（使い方は qelvo-script --help）\n"},
      {{"--frobnicate"}, {"QELVO_LANG=en"}, 2, "", "qelvo-script: unknown option --frobnicate (see qelvo-script --help)\n"},
      {{"-q", "script"}, {}, 2, "", "不明なオプション -q"},
      {{"--", "/nonexistent/script"}, {}, 2, "", "cannot open /nonexistent/script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    ScriptOptions options;
    options.args = c.args;
    options.env = c.env;
    // The script is handed over in every case: if an option failed to stop the program, the
    // "status" record would appear in its output and the last check of the loop would catch it.
    const auto result = runScript("status\n", options);
    EXPECT_EQ(result.exitCode(), c.exitCode) << result.describe();
    // An empty string skips the check; it does not demand that the stream stay silent.
    if (*c.out != 0) {
      EXPECT_NE(result.process.out.find(c.out), std::string::npos) << result.describe();
    }
    if (*c.err != 0) {
      EXPECT_NE(result.err().find(c.err), std::string::npos) << result.describe();
    }
    // Nothing of the script ran: no status was printed.
    EXPECT_EQ(result.process.out.find("status\t"), std::string::npos) << result.describe();
  }
}

// qelvo-script with its standard output on /dev/full (every write fails
// with ENOSPC): the exit status and what it said on standard error.
struct FullOutputRun {
  // Stays -1 when the folder cannot be made, the run times out or a signal ends it. No exit status
  // has this value, so a test that expects 1 or 2 fails.
  int exitCode = -1;
  bool timedOut = false;
  std::string err;
};

// Feeds the script from a file as standard input and sends standard error to another file. With a
// file instead of a pipe the program can write as much as it likes while nobody reads; the text is
// collected once the process has ended, before the folder is removed.
FullOutputRun RunWithFullOutput(const std::vector<std::string>& args, const std::string& script) {
  char folderPattern[] = "/tmp/qelvo-full-XXXXXX";
  FullOutputRun run;
  if (mkdtemp(folderPattern) == nullptr) return run;
  const std::string folder = folderPattern;
  std::ofstream(folder + "/script") << script;
  const int in = ::open((folder + "/script").c_str(), O_RDONLY);
  const int out = ::open("/dev/full", O_WRONLY);
  const int err = ::open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  qelvo::test::ProcessRequest request;
  request.argv = {qelvo::test::scriptPath()};
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  const pid_t pid = qelvo::test::startProcess(request, in, out, err);
  ::close(in);
  ::close(out);
  ::close(err);
  // A run that does not end within the minute fails the test, not the suite.
  int status = 0;
  // With WNOHANG waitpid returns 0 while the process runs, so this polls every 10 ms. `waited`
  // adds up only the sleeps, so the limit of 60000 is at least a minute. Past it, the negative pid
  // signals the whole process group, and the blocking waitpid collects the process so that no
  // zombie is left.
  for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
    if (waited > 60000) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!run.timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::ifstream file(folder + "/err");
  run.err.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  return run;
}

TEST(CommandOptions, OutputThatCannotBeWrittenEndsWithAFailureAndAMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string script;
    const char* err;
  };
  const Case cases[] = {
      {{}, "status\n", "qelvo-script: 標準出力に書き込めません（No space left on device）\n"},
      // A longer script, with a worker, ends the same way.
      {{}, "status\nlaunch /nonexistent\nwait\nmenu\n", "標準出力に書き込めません"},
      {{"--version"}, "", "qelvo-script: 標準出力に書き込めません"},
      {{"--help"}, "", "qelvo-script: 標準出力に書き込めません"},
  };
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, so the cases without arguments are named by their
    // script.
    SCOPED_TRACE(c.args.empty() ? c.script : c.args.front());
    const FullOutputRun run = RunWithFullOutput(c.args, c.script);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // A line that cannot be parsed keeps its own status.
  EXPECT_EQ(RunWithFullOutput({}, "frobnicate now\n").exitCode, 2);
}

// The environment variables that the code below folder reads by name
// (getenv, qEnvironmentVariable, or a helper named Environment): what --help must name.
std::set<std::string> VariablesReadIn(const std::string& folder) {
  // The pattern itself contains a bracket followed by a quote, which would end a plain raw string,
  // hence the delimiter `re`. getenv("HOME") yields HOME. A name that reaches the call through a
  // variable is not found, nor is one with a digit or a small letter, so the test below has to add
  // the names read from a list by hand.
  const std::regex read(R"re((?:getenv|qEnvironmentVariable|qgetenv|Environment)\(\s*"([A-Z_]+)")re");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(QELVO_SOURCE_DIR) + "/" + folder)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream file(entry.path());
    std::ostringstream text;
    text << file.rdbuf();
    // The text is searched whole and not line by line, so \s* can bridge a line break between the
    // bracket and the name. It needs a variable of its own because the regex iterators point into
    // it.
    const std::string code = text.str();
    for (std::sregex_iterator it(code.begin(), code.end(), read), end; it != end; ++it) names.insert((*it)[1]);
  }
  return names;
}

TEST(CommandOptions, ScriptUsageNamesEveryEnvironmentVariableTheCoreReads) {
  std::set<std::string> names;
  for (const char* folder : {"platform", "model", "tags", "ops", "app", "frontends/common", "frontends/script"})
    for (const std::string& name : VariablesReadIn(folder)) names.insert(name);
  // The ones the language and the collation follow are read from a list.
  for (const char* name : {"QELVO_LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "LC_COLLATE"}) names.insert(name);
  // Had the scan found nothing, the loop below would still pass on the names added by hand. These
  // two are not among those, so they can only come from the scan.
  ASSERT_TRUE(names.count("XDG_CACHE_HOME") && names.count("QELVO_CONFIG")) << "the scan found the reads";
  for (const char* language : {"QELVO_LANG=en", "QELVO_LANG=ja"}) {
    ScriptOptions options;
    options.args = {"--help"};
    options.env = {language};
    const auto result = runScript("", options);
    ASSERT_EQ(result.exitCode(), 0) << result.describe();
    for (const std::string& name : names)
      EXPECT_NE(result.process.out.find(name), std::string::npos) << language << ": " << name << "\n" << result.describe();
    // The single-instance socket is the desktop program's alone.
    EXPECT_EQ(result.process.out.find("XDG_RUNTIME_DIR"), std::string::npos) << result.describe();
  }
}

TEST(CommandOptions, ScriptFromStandardInputStillRunsWithoutOptions) {
  // The counterpart of the checks above that no status was printed: a program that never ran its
  // script would pass those, but not this one.
  const auto result = runScript("status\n");
  EXPECT_EQ(result.exitCode(), 0) << result.describe();
  EXPECT_EQ(result.records("status").size(), 2u) << result.describe();
}

}  // namespace
