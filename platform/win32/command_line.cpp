/*
 * Turns an argument vector into one line, quoting just those arguments that a parser would
 * otherwise split, drop or misread.
 */
#include "platform/win32/command_line.h"

namespace {
bool NeedsQuotes(const std::u16string& argument) {
  return argument.empty() || argument.find_first_of(u" \t\"") != std::u16string::npos;
}

void AppendQuoted(std::u16string& line, const std::u16string& argument) {
  line += u'"';
  std::size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes stand for themselves unless a quote follows them.
    line.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, u'\\');
  line += u'"';
}
}  // namespace

std::u16string BuildCommandLine(const char16_t* const* arguments, int32_t count) {
  std::u16string line;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) line += u' ';
    const std::u16string argument = arguments[i] ? arguments[i] : u"";
    if (NeedsQuotes(argument)) {
      AppendQuoted(line, argument);
    } else {
      line += argument;
    }
  }
  return line;
}
