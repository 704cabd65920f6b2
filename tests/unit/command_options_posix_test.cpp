// The options of qelvo-script's command line, through the built program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_options.h"
#include "tests/support/script_run.h"

namespace {

using qelvo::test::ScriptOptions;
using qelvo::test::runScript;

// Calls ReadCommandOption directly. A lone dash and words without a leading dash give kOptionNone,
// and "--helpme" gives kOptionUnknown, so a known option has to match as a whole word and not as a
// prefix.
TEST(CommandOptions, WordsAreReadAsOptionsOnlyWhenTheyStartWithADash) {
  struct Case {
    const char* word;
    CommandOption option;
  };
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
      {{"--version"}, {}, 0, "qelvo-script 1.0.0\n", ""},
      {{"--frobnicate"}, {}, 2, "", "qelvo-script: 不明なオプション --frobnicate（使い方は qelvo-script --help）\n"},
      {{"--frobnicate"}, {"QELVO_LANG=en"}, 2, "", "qelvo-script: unknown option --frobnicate (see qelvo-script --help)\n"},
      {{"-q", "script"}, {}, 2, "", "不明なオプション -q"},
      {{"--", "/nonexistent/script"}, {}, 2, "", "cannot open /nonexistent/script"},
  };
  for (const Case& c : cases) {
    // front() needs a non-empty vector, so a new case must carry at least one argument.
    SCOPED_TRACE(c.args.front());
    ScriptOptions options;
    options.args = c.args;
    options.env = c.env;
    // The same one-line script goes to standard input in each case; had it run, its status record
    // would show up in the output searched below.
    const auto result = runScript("status\n", options);
    EXPECT_EQ(result.exitCode(), c.exitCode) << result.describe();
    // An empty expectation skips the look-up; it does not demand an empty stream. Text is matched
    // as a piece, so "--version" is found inside the longer usage text that "-h" prints.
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

// The counterpart of the cases above: with no arguments the same script does run, which gives
// meaning to their check that no status was printed.
TEST(CommandOptions, ScriptFromStandardInputStillRunsWithoutOptions) {
  const auto result = runScript("status\n");
  EXPECT_EQ(result.exitCode(), 0) << result.describe();
  EXPECT_EQ(result.records("status").size(), 2u) << result.describe();
}

}  // namespace
