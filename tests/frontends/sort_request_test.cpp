// qelvo-sort's command line: the one option table gives --help, the man
// page and what the parser takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/texts.h"
#include "frontends/sort/sort_option_table.h"
#include "frontends/sort/sort_request.h"
#include "platform/name_codec.h"

namespace {

// Checks how a command line becomes a SortRequest and how the option table shows in the help and
// the man page. Parse runs ReadSortRequest on a made-up argv and returns status, request and text
// together, so a test can print the text when the status is not the expected one. The language is
// state of the whole process, so the tests that look at wording set it first and put Japanese back
// at the end.
struct Parsed {
  int32_t status;
  SortRequest request;
  std::string text;
};

Parsed Parse(std::vector<std::string> args) {
  // The program's name goes in before any pointer is taken: inserting moves the strings, and
  // c_str() pointers gathered earlier could dangle. args lives until the return, so argv stays
  // valid for the whole call.
  args.insert(args.begin(), "qelvo-sort");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Parsed parsed;
  parsed.status = ReadSortRequest(static_cast<int>(argv.size()), argv.data(), &parsed.request, &parsed.text);
  return parsed;
}

class SortOptionTableTest : public ::testing::TestWithParam<InterfaceLanguage> {
 protected:
  void SetUp() override { SetLanguage(GetParam()); }
  // Runs even when a check has failed, so a failing English run does not leave its language to the
  // next test.
  void TearDown() override { SetLanguage(kJapanese); }
};

TEST_P(SortOptionTableTest, HelpAndManPageListEveryOptionOfTheTable) {
  const std::string help = SortUsageText();
  const std::string man = SortManPage("9.9");
  for (int32_t i = 0; i < kSortOptionCount; ++i) {
    const SortOptionRow& row = kSortOptionTable[i];
    const std::string spelled = std::string("--") + row.name;
    std::string roff;
    // roff writes a hyphen as \-, so --by is looked for as \-\-by in the man page.
    for (char c : spelled) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    if (row.help == kTextNone) {
      // The blank after the name keeps a longer option that begins with the same letters from
      // counting as a hit.
      EXPECT_EQ(help.find(spelled + " "), std::string::npos) << spelled << " is hidden";
      EXPECT_EQ(man.find(roff), std::string::npos) << spelled << " is hidden";
      continue;
    }
    EXPECT_NE(help.find(spelled), std::string::npos) << spelled;
    // With the short name n and the name x this looks for ".B \-n, \-\-x"; a row without a short
    // name gives ".B \-\-x".
    EXPECT_NE(man.find(".B " + (row.shortName ? std::string("\\-") + row.shortName + ", " : "") + roff), std::string::npos)
        << spelled;
    EXPECT_NE(help.find(EncodeName(std::u16string_view(UiText(row.help)))), std::string::npos) << spelled;
  }
  // The environment it reads, in both.
  for (const char* variable : {"QELVO_LANG", "QELVO_CONFIG", "XDG_CONFIG_HOME"}) {
    EXPECT_NE(help.find(variable), std::string::npos) << variable;
    EXPECT_NE(man.find(".SH ENVIRONMENT"), std::string::npos);
    EXPECT_NE(man.find(variable), std::string::npos) << variable;
  }
  // rfind from position 0 can match only at the very start, so nothing may come before the .TH
  // line.
  EXPECT_EQ(man.rfind(".TH QELVO-SORT 1 ", 0), 0u);
  EXPECT_NE(man.find("qelvo-sort 9.9"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Languages, SortOptionTableTest, ::testing::Values(kJapanese, kEnglish),
                         [](const auto& info) { return info.param == kJapanese ? "ja" : "en"; });

TEST(SortRequestTest, OptionsAndTheirValues) {
  // Values come both as the next argument and after an equals sign, and --prefix comes twice to
  // show that its values add up in order. After "--" even "-stick" is a path.
  const Parsed p = Parse({"--by", "both", "--numbers", "--placement=mixed", "--prefix", "die ", "--prefix", "la ",
                          "--skip", "Live*", "--reverse", "--only", "Albums/", "-n", "-y", "-q", "--no-settings",
                          "--settle", "2", "--check", "generic", "--", "-stick"});
  ASSERT_EQ(p.status, kRequestRuns) << p.text;
  EXPECT_EQ(p.request.path, "-stick");
  EXPECT_EQ(p.request.by, SortBy::Both);
  EXPECT_TRUE(p.request.numbers && p.request.reverse && p.request.dryRun && p.request.yes && p.request.quiet &&
              p.request.noSettings);
  EXPECT_EQ(p.request.placement, 2);
  EXPECT_EQ(p.request.prefixes, (std::vector<std::string>{"die ", "la "}));
  EXPECT_EQ(p.request.skip, (std::vector<std::string>{"Live*"}));
  // The slash at the end of "Albums/" is gone from the request.
  EXPECT_EQ(p.request.only, "Albums");
  EXPECT_EQ(p.request.settleSeconds, 2);
  EXPECT_EQ(p.request.profile, "generic");

  // Given but empty differs from not given: --skip "" yields an empty list, while prefixes, never
  // mentioned, holds no value at all.
  const Parsed none = Parse({"--skip", "", "/media/x"});
  ASSERT_EQ(none.status, kRequestRuns);
  EXPECT_EQ(none.request.skip, std::vector<std::string>{}) << "an empty --skip leaves nothing out";
  EXPECT_FALSE(none.request.prefixes.has_value()) << "the settings' prefixes stay";
}

TEST(SortRequestTest, WhatEndsTheRunAtOnce) {
  SetLanguage(kEnglish);
  // Status 0 goes with text that was asked for and 2 with a command line that is refused. Most
  // refused cases still carry the path x, so that a missing path cannot be what stops them.
  const struct {
    std::vector<std::string> args;
    int32_t status;
    std::string text;
  } cases[] = {
      {{"--help"}, 0, "Usage: qelvo-sort [OPTIONS] PATH\n"},
      {{"--version"}, 0, "qelvo-sort "},
      {{"--man"}, 0, ".TH QELVO-SORT 1"},
      {{"--by", "size", "x"}, 2, "qelvo-sort: --by cannot be size"},
      {{"--placement", "top", "x"}, 2, "--placement cannot be top"},
      {{"--settle", "0", "x"}, 2, "--settle cannot be 0"},
      {{"--only"}, 2, "--only needs a value"},
      {{"--numbers=yes", "x"}, 2, "unknown option --numbers=yes"},
      {{"-x", "x"}, 2, "unknown option -x"},
      {{}, 2, "give one drive or folder"},
      {{"a", "b"}, 2, "give one drive or folder"},
      {{"--reverse", "--by", "playlist", "x"}, 2, "--reverse does not go with"},
      {{"--check", "car-2010", "x"}, 2, "no such profile: car-2010"},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.status, c.status) << p.text;
    // The table holds only a piece of each text, so it may stand anywhere in the output.
    EXPECT_NE(p.text.find(c.text), std::string::npos) << p.text;
  }
  SetLanguage(kJapanese);
}

}  // namespace
