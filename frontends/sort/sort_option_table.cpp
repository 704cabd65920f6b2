/*
 * Serves the command line, the --help text and the man page from one list of options.
 * ReadSortRequest looks up a row with FindSortOption, while SortUsageText and SortManPage walk the
 * rows in table order and share Spelling, so a new row with a help text appears in both. The words
 * come from the catalogue as UTF-8; for the man page they also pass through Roff or RoffLines.
 */
#include "frontends/sort/sort_option_table.h"

#include "platform/name_codec.h"

// A row with a value name makes ReadSortRequest demand a value, and one without refuses it. A new
// row also needs a case in TakeValue or TakeFlag, unless ReadSortRequest answers it itself:
// without one the value is refused, or the flag is silently ignored.
const SortOptionRow kSortOptionTable[] = {
    {kOptBy, "by", 0, "WORD", kTextSortCliHelpBy},
    {kOptNumbers, "numbers", 0, nullptr, kTextSortCliHelpNumbers},
    {kOptPlacement, "placement", 0, "WHERE", kTextSortCliHelpPlacement},
    {kOptPrefix, "prefix", 0, "TEXT", kTextSortCliHelpPrefix},
    {kOptSkip, "skip", 0, "GLOB", kTextSortCliHelpSkip},
    {kOptReverse, "reverse", 0, nullptr, kTextSortCliHelpReverse},
    {kOptOnly, "only", 0, "SUBFOLDER", kTextSortCliHelpOnly},
    {kOptDryRun, "dry-run", 'n', nullptr, kTextSortCliHelpDryRun},
    {kOptList, "list", 'l', nullptr, kTextSortCliHelpList},
    {kOptCheck, "check", 0, "PROFILE", kTextSortCliHelpCheck},
    {kOptYes, "yes", 'y', nullptr, kTextSortCliHelpYes},
    {kOptQuiet, "quiet", 'q', nullptr, kTextSortCliHelpQuiet},
    {kOptVerbose, "verbose", 'v', nullptr, kTextSortCliHelpVerbose},
    {kOptNoSettings, "no-settings", 0, nullptr, kTextSortCliHelpNoSettings},
    {kOptWatch, "watch", 'w', nullptr, kTextSortCliHelpWatch},
    {kOptSettle, "settle", 0, "SECONDS", kTextSortCliHelpSettle},
    {kOptHelp, "help", 'h', nullptr, kTextSortCliHelpHelp},
    {kOptVersion, "version", 0, nullptr, kTextSortCliHelpVersion},
    {kOptMan, "man", 0, nullptr, kTextNone},  // writes the man page at build time
};
const int32_t kSortOptionCount = sizeof kSortOptionTable / sizeof kSortOptionTable[0];

namespace {
std::string Utf8(TextId id) { return EncodeName(std::u16string_view(UiText(id))); }

// "-y, --yes" or "--by WORD".
std::string Spelling(const SortOptionRow& row) {
  std::string text;
  if (row.shortName != 0) text += std::string("-") + row.shortName + ", ";
  text += std::string("--") + row.name;
  if (row.valueName != nullptr) text += std::string(" ") + row.valueName;
  return text;
}

// Roff: a leading dot or quote would start a request; backslashes and hyphens are escaped.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // Inserted after the loop, which would otherwise escape this backslash too. ".SH" becomes
  // "\&.SH", where \& prints nothing but keeps the line from being a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// A catalogue text of several lines as roff paragraphs.
std::string RoffLines(const std::string& text) {
  std::string out, line;
  // The added line break flushes the last line as well. Blank lines make no paragraph, so "a\n\nb"
  // gives two.
  for (char c : text + "\n") {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty()) out += Roff(line) + "\n.PP\n";
    line.clear();
  }
  return out;
}
}  // namespace

const SortOptionRow* FindSortOption(const std::string& argument) {
  for (int32_t i = 0; i < kSortOptionCount; ++i) {
    const SortOptionRow& row = kSortOptionTable[i];
    // The match is exact, so a "=value" part must be cut off before the call.
    if (argument == std::string("--") + row.name) return &row;
    if (row.shortName != 0 && argument == std::string("-") + row.shortName) return &row;
  }
  return nullptr;
}

std::string SortUsageText() {
  std::string text = Utf8(kTextSortCliUsage) + Utf8(kTextSortCliOptionsHeading) + "\n";
  for (int32_t i = 0; i < kSortOptionCount; ++i) {
    const SortOptionRow& row = kSortOptionTable[i];
    if (row.help == kTextNone) continue;
    std::string spelling = "  " + Spelling(row);
    // Help texts start at column 24, or one space after a longer spelling. "  -n, --dry-run" has
    // 15 characters and gets 9 spaces; one of 30 would grow to 31.
    spelling.resize(std::max<size_t>(spelling.size() + 1, 24), ' ');
    text += spelling + Utf8(row.help) + "\n";
  }
  return text + Utf8(kTextSortCliExitStatus) + "\n" + Utf8(kTextUsageEnvironmentPosix);
}

std::string SortManPage(const char* version) {
  std::string page = ".TH QELVO-SORT 1 \"\" \"qelvo-sort " + std::string(version) + "\" \"User Commands\"\n";
  const std::string usage = Utf8(kTextSortCliUsage);
  const size_t firstBreak = usage.find('\n');
  // The summary is the second line of the usage text. In "a\nbc\nd" the breaks are at 1 and 4, so
  // substr(2, 2) gives "bc".
  page += ".SH NAME\nqelvo\\-sort \\- " + Roff(usage.substr(firstBreak + 1, usage.find('\n', firstBreak + 1) - firstBreak - 1)) + "\n";
  page += ".SH SYNOPSIS\n.B qelvo\\-sort\n[\\fIOPTIONS\\fR] \\fIPATH\\fR\n";
  page += ".SH DESCRIPTION\n" + RoffLines(Utf8(kTextSortCliManDescription));
  page += RoffLines(Utf8(kTextSortCliManRecovery));
  page += ".SH OPTIONS\n";
  for (int32_t i = 0; i < kSortOptionCount; ++i) {
    const SortOptionRow& row = kSortOptionTable[i];
    if (row.help == kTextNone) continue;
    page += ".TP\n.B " + Roff(Spelling(row)) + "\n" + Roff(Utf8(row.help)) + "\n";
  }
  page += ".SH EXIT STATUS\n" + RoffLines(Utf8(kTextSortCliExitStatus));
  const std::string environment = Utf8(kTextUsageEnvironmentPosix);
  // The text's first line is dropped because .SH gives the section its heading; .nf keeps the
  // other line breaks as they are.
  page += ".SH ENVIRONMENT\n.nf\n" + Roff(environment.substr(environment.find('\n') + 1)) + ".fi\n";
  page += ".SH A STICK THAT KEEPS ITSELF SORTED\n" + RoffLines(Utf8(kTextSortCliManAutoSort));
  page += ".SH EXAMPLES\n.nf\nqelvo\\-sort \\-\\-dry\\-run /media/$USER/MUSIC\nqelvo\\-sort \\-\\-by both \\-\\-numbers /media/$USER/MUSIC\n"
          "qelvo\\-sort \\-\\-list /media/$USER/MUSIC\nsystemctl \\-\\-user enable qelvo\\-sort@MUSIC.service\n.fi\n";
  page += ".SH SEE ALSO\n.BR qelvo (1),\n.BR qelvo\\-script (1)\n";
  return page;
}
