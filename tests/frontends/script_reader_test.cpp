// Script lines read into commands, blanks or errors; and the program
// skipping the blank ones and stopping at one it cannot read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "frontends/script/script_reader.h"
#include "frontends/script/script_runner.h"

namespace {

// Drives the script reader from tables, then the whole runner from strings. A table row gives one
// line and what ReadScriptLine must make of it, and the kind it returns decides which of the other
// fields are compared. The set command has its own table because its result also names an option.
// The last test passes complete scripts to RunScript through string streams, so that exit status,
// output and error text can be checked together.
constexpr ScriptLineKind kBlank = ScriptLineKind::Blank;
constexpr ScriptLineKind kCommand = ScriptLineKind::Command;
constexpr ScriptLineKind kError = ScriptLineKind::Error;

struct LineCase {
  // A std::string with an explicit length can hold a NUL. The last row needs that: "wait" and a
  // NUL make 5 bytes, and with the 17 of "unknown command: " the message is 22 long. A plain
  // literal would end at the NUL and read as a valid wait.
  std::string line;
  ScriptLineKind kind;
  // Error rows name Wait only to reach the text field; their verb and numbers are not compared.
  ScriptVerb verb = ScriptVerb::Wait;  // kind Command
  // The lower bound differs by verb: pick and double-click take -1, click-column starts at 0 and
  // abort-after at 1. Named arguments arrive as numbers too, so "answer yes" gives 6 and "key up"
  // gives 38.
  std::vector<int32_t> numbers = {};
  std::string text = "";   // kind Command: the text; kind Error: the message
  bool alt = false;
};

// One blank ends the verb and the rest of the line is the text, so "launch  two  blanks " keeps
// its second blank and the last one. A carriage return at the end is dropped, while quotes stay. A
// # starts a comment only as the first character that is not blank, as "launch x#y" shows. Verbs
// differ in what they forgive: launch may stand without a path but select may not, and rows
// ignores further words where wait refuses them.
const LineCase kLines[] = {
    // Blanks: only white space, or a comment.
    {"", kBlank},
    {" \t ", kBlank},
    {"\v", kBlank},
    {"\f", kBlank},
    {"\r", kBlank},
    {"\r\r", kBlank},
    {"\t \r", kBlank},
    {"\t \r\n", kBlank},
    {"\v\f\r\n\t ", kBlank},
    {"# a comment", kBlank},
    {" \t#wait", kBlank},
    // Commands, with blanks of every kind between the words.
    {"wait", kCommand, ScriptVerb::Wait},
    {"\vwait\f\r", kCommand, ScriptVerb::Wait},
    {"close", kCommand, ScriptVerb::Close},
    {"launch /media/usb", kCommand, ScriptVerb::Launch, {}, "/media/usb"},
    {"launch", kCommand, ScriptVerb::Launch, {}, ""},
    {"launch ", kCommand, ScriptVerb::Launch, {}, ""},
    {"launch  two  blanks ", kCommand, ScriptVerb::Launch, {}, " two  blanks "},
    {"launch\t\"/media/my usb\"\r", kCommand, ScriptVerb::Launch, {}, "\"/media/my usb\""},
    {"  launch x#y", kCommand, ScriptVerb::Launch, {}, "x#y"},
    {"command 100", kCommand, ScriptVerb::Command, {100}},
    {"command\v123", kCommand, ScriptVerb::Command, {123}},
    {"command 129", kCommand, ScriptVerb::Command, {129}},
    {"command 130", kCommand, ScriptVerb::Command, {130}},
    {"command 131", kCommand, ScriptVerb::Command, {131}},
    {"command 132", kCommand, ScriptVerb::Command, {132}},
    {"command 133", kCommand, ScriptVerb::Command, {133}},
    {"command 134", kCommand, ScriptVerb::Command, {134}},
    {"index", kCommand, ScriptVerb::PlayIndex},
    {"command 135", kCommand, ScriptVerb::Command, {135}},
    {"command 137", kCommand, ScriptVerb::Command, {137}},
    {"select .", kCommand, ScriptVerb::Select, {}, "."},
    {"select Albums/Disc 1", kCommand, ScriptVerb::Select, {}, "Albums/Disc 1"},
    {"pick", kCommand, ScriptVerb::Pick},
    {"pick 0 2\t-1", kCommand, ScriptVerb::Pick, {0, 2, -1}},
    {"key up", kCommand, ScriptVerb::Key, {38}},
    {"key down alt", kCommand, ScriptVerb::Key, {40}, "", true},
    {"key back", kCommand, ScriptVerb::Key, {8}},
    {"key tab", kCommand, ScriptVerb::Key, {9}},
    {"key return", kCommand, ScriptVerb::Key, {13}},
    {"key x", kCommand, ScriptVerb::Key, {0x41}},
    {"click-column 1", kCommand, ScriptVerb::ClickColumn, {1}},
    {"double-click -1", kCommand, ScriptVerb::DoubleClick, {-1}},
    {"focus list", kCommand, ScriptVerb::FocusList},
    {"focus tree", kCommand, ScriptVerb::FocusTree},
    {"answer yes", kCommand, ScriptVerb::Answer, {6}},
    {"answer no", kCommand, ScriptVerb::Answer, {7}},
    {"answer cancel", kCommand, ScriptVerb::Answer, {2}},
    {"answer ok", kCommand, ScriptVerb::Answer, {1}},
    {"choose /media/usb", kCommand, ScriptVerb::Choose, {}, "/media/usb"},
    {"choose cancel", kCommand, ScriptVerb::Choose, {}, ""},
    {"abort-after 5", kCommand, ScriptVerb::AbortAfter, {5}},
    {"resize 800 600", kCommand, ScriptVerb::Resize, {800, 600}},
    {"resize 0 65535", kCommand, ScriptVerb::Resize, {0, 65535}},
    {"tree", kCommand, ScriptVerb::Tree},
    {"rows and more", kCommand, ScriptVerb::Rows},
    {"status", kCommand, ScriptVerb::Status},
    {"menu", kCommand, ScriptVerb::Menu},
    {"layout", kCommand, ScriptVerb::Layout},
    // Lines that cannot be read.
    {"wait now", kError, ScriptVerb::Wait, {}, "usage: wait"},
    {"close it", kError, ScriptVerb::Wait, {}, "usage: close"},
    {"command", kError, ScriptVerb::Wait, {}, "usage: command N"},
    {"command 99", kError, ScriptVerb::Wait, {}, "not a number in range: 99"},
    {"command 140", kError, ScriptVerb::Wait, {}, "not a number in range: 140"},
    {"command 1e2", kError, ScriptVerb::Wait, {}, "not a number in range: 1e2"},
    {"command 100 101", kError, ScriptVerb::Wait, {}, "usage: command N"},
    {"select", kError, ScriptVerb::Wait, {}, "usage: select PATH"},
    {"select \v", kError, ScriptVerb::Wait, {}, "usage: select PATH"},
    {"pick 1 -2", kError, ScriptVerb::Wait, {}, "not a number in range: -2"},
    {"pick 99999999999", kError, ScriptVerb::Wait, {}, "not a number in range: 99999999999"},
    {"key", kError, ScriptVerb::Wait, {}, "usage: key NAME [alt]"},
    {"key up ctrl", kError, ScriptVerb::Wait, {}, "usage: key NAME [alt]"},
    {"click-column -1", kError, ScriptVerb::Wait, {}, "not a number in range: -1"},
    {"double-click", kError, ScriptVerb::Wait, {}, "usage: double-click R"},
    {"focus menu", kError, ScriptVerb::Wait, {}, "usage: focus list|tree"},
    {"answer maybe", kError, ScriptVerb::Wait, {}, "usage: answer yes|no|cancel|ok"},
    {"answer", kError, ScriptVerb::Wait, {}, "usage: answer yes|no|cancel|ok"},
    {"choose", kError, ScriptVerb::Wait, {}, "usage: choose PATH|cancel"},
    {"abort-after 0", kError, ScriptVerb::Wait, {}, "not a number in range: 0"},
    {"resize 800", kError, ScriptVerb::Wait, {}, "usage: resize W H"},
    {"resize 70000 1", kError, ScriptVerb::Wait, {}, "not a number in range: 70000"},
    {"frobnicate", kError, ScriptVerb::Wait, {}, "unknown command: frobnicate"},
    {"Wait", kError, ScriptVerb::Wait, {}, "unknown command: Wait"},
    {"\xE3\x80\x80", kError, ScriptVerb::Wait, {}, "unknown command: \xE3\x80\x80"},  // U+3000 is no blank here
    {std::string("wait\0", 5), kError, ScriptVerb::Wait, {}, std::string("unknown command: wait\0", 22)},
};

std::string Shown(const std::string& line) {
  std::string shown;
  // Read as unsigned char, because with a signed char the UTF-8 bytes of U+3000 would be negative,
  // fall below 0x20 and be taken for control characters.
  for (unsigned char c : line) {
    if (c < 0x20 || c == 0x7F) {
      shown += "\\x" + std::to_string(c);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

TEST(ScriptReader, LinesReadAsBlankCommandOrError) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE("line \"" + Shown(c.line) + "\"");
    const ScriptLine read = ReadScriptLine(c.line);
    // Stops the test on a wrong kind, since the fields compared below have a meaning only for the
    // kind expected. A blank line has nothing more to compare.
    ASSERT_EQ(read.kind, c.kind);
    if (c.kind == kError) {
      EXPECT_EQ(read.error, c.text);
    } else if (c.kind == kCommand) {
      // All four fields are compared even for verbs that use none of them, so a plain "wait" must
      // leave numbers and text empty and alt false.
      EXPECT_EQ(read.command.verb, c.verb);
      EXPECT_EQ(read.command.numbers, c.numbers);
      EXPECT_EQ(read.command.text, c.text);
      EXPECT_EQ(read.command.alt, c.alt);
    }
  }
}

TEST(ScriptReader, SetNamesAnOptionAndItsValue) {
  // Every unreadable set line gives this one message, whether the option is missing or unknown,
  // its value is wrong or a word is left over.
  const std::string usage =
      "usage: set numbers on|off | set placement files|folders|mixed | set prefixes TEXT | set skip TEXT"
      " | set player generic|car|index|custom | set player-files|player-folders|player-depth N"
      " | set playlist-format m3u8|m3u | set playlist-separator slash|backslash | set playlist-extinf on|off"
      " | set playlist-per-folder on|off | set times-in-order on|off | set folders-of-folders on|off";
  struct SetCase {
    std::string line;
    // The option marks an unreadable line because the value cannot: "set skip" is valid and has an
    // empty value.
    std::string option, value;  // option empty: the line cannot be read
  };
  // Options with fixed words drop the blanks around the value and refuse a second word. Lists keep
  // theirs, so "the |a " still ends in a blank. The player limits run from 0 to 65535, and their
  // digits are compared as text, not as numbers.
  const SetCase cases[] = {
      {"set numbers on", "numbers", "on"},
      {"set numbers\toff\r", "numbers", "off"},
      {"set placement folders", "placement", "folders"},
      {"set placement mixed", "placement", "mixed"},
      // A list is the rest of the line: its blanks belong to the prefixes.
      {"set prefixes the |a ", "prefixes", "the |a "},
      {"set prefixes die |le |el ", "prefixes", "die |le |el "},
      {"set skip mcd|Live*|Disc ?", "skip", "mcd|Live*|Disc ?"},
      {"set skip", "skip", ""},
      {"set", "", ""},
      {"set numbers", "", ""},
      {"set numbers yes", "", ""},
      {"set numbers on off", "", ""},
      {"set placement first", "", ""},
      {"set colour red", "", ""},
      {"set playlist-format m3u", "playlist-format", "m3u"},
      {"set playlist-format m3u8", "playlist-format", "m3u8"},
      {"set playlist-format pls", "", ""},
      {"set playlist-separator backslash", "playlist-separator", "backslash"},
      {"set playlist-separator \\", "", ""},
      {"set playlist-extinf off", "playlist-extinf", "off"},
      {"set playlist-per-folder on", "playlist-per-folder", "on"},
      {"set playlist-per-folder", "", ""},
      {"set times-in-order on", "times-in-order", "on"},
      {"set times-in-order on now", "", ""},
      {"set player car", "player", "car"},
      {"set player index", "player", "index"},
      {"set player\tcustom", "player", "custom"},
      {"set player generic", "player", "generic"},
      {"set player-files 31", "player-files", "31"},
      {"set player-folders 0", "player-folders", "0"},
      {"set player-depth 65535", "player-depth", "65535"},
      {"set player", "", ""},
      {"set player boombox", "", ""},
      {"set player car index", "", ""},
      {"set player-files", "", ""},
      {"set player-files -1", "", ""},
      {"set player-files 65536", "", ""},
      {"set player-depth eight", "", ""},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.line);
    const ScriptLine read = ReadScriptLine(c.line);
    if (c.option.empty()) {
      ASSERT_EQ(read.kind, kError);
      EXPECT_EQ(read.error, usage);
      continue;
    }
    ASSERT_EQ(read.kind, kCommand) << read.error;
    EXPECT_EQ(read.command.verb, ScriptVerb::Set);
    EXPECT_EQ(read.command.option, c.option);
    EXPECT_EQ(read.command.text, c.value);
  }
}

struct ScriptRun {
  int status;
  std::string out, err;
};

ScriptRun RunInProcess(const std::string& script) {
  std::istringstream input(script);
  std::ostringstream output, errors;
  // The run must end before the streams are read, as str() copies what they hold at that moment.
  const int status = RunScript(input, output, errors);
  return {status, output.str(), errors.str()};
}

size_t CountLines(const std::string& text, const std::string& prefix) {
  size_t count = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(prefix, 0) == 0) ++count;
  return count;
}

TEST(ScriptReader, ProgramSkipsWhiteSpaceLinesAndStopsWithStatusTwoAtAnUnreadableOne) {
  const ScriptRun blanks = RunInProcess("\v\n\f\n\r\r\n\t \r\n#\n  \nmenu\n");
  EXPECT_EQ(blanks.status, 0) << blanks.err;
  EXPECT_EQ(blanks.err, "");
  size_t commands = 0;
  for (int32_t command = kFirstCommand; command <= kLastCommand; ++command) commands += IsCommandId(command);
  EXPECT_EQ(CountLines(blanks.out, "menu\t"), commands);

  const ScriptRun stopped = RunInProcess("status\n\v\nresize 10\nmenu\n");
  EXPECT_EQ(stopped.status, 2);
  EXPECT_EQ(stopped.err, "qelvo-script: line 3: usage: resize W H\n");
  EXPECT_EQ(CountLines(stopped.out, "status\t"), 2u) << "the lines before it ran";
  EXPECT_EQ(CountLines(stopped.out, "menu\t"), 0u) << "the lines after it did not";
}

}  // namespace
