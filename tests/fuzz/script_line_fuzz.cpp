// Built and run by scripts/fuzz.sh.
//
// The fuzz input is a script: it is cut into lines as qelvo-script cuts them
// and each line is read; whatever is read must hold together. The whole
// input, cut at its tabs, is also written as one record, which must come
// back as those fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.h"
#include "frontends/script/script_reader.h"
#include "frontends/script/script_record.h"

namespace {

// Feeds arbitrary bytes to the script reader and the record writer and traps as soon as a rule
// about their results is broken. CheckLine works out for itself whether a line is blank, then
// holds a command's numbers and text to what its verb allows. CheckRecord turns the same bytes
// into a record and back through Split and Unescaped. Require is how a broken rule is reported, so
// the checks return nothing.
constexpr std::string_view kBlanks = " \t\n\v\f\r";

// A trap kills the process, which the fuzzer records as a crash with its input; unlike assert it
// also works in builds with NDEBUG.
void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// Both ends are included. An empty list passes, so callers that need a fixed count check the size
// themselves; Pick does not and may have no numbers.
bool AllIn(const std::vector<int32_t>& numbers, int32_t minimum, int32_t maximum) {
  for (int32_t number : numbers)
    if (number < minimum || number > maximum) return false;
  return true;
}

bool EndsWith(std::string_view line, const std::string& text) {
  // The size is compared first, as the subtraction would wrap around for a text longer than the
  // line.
  return line.size() >= text.size() && line.substr(line.size() - text.size()) == text;
}

void CheckLine(std::string_view line) {
  const ScriptLine read = ReadScriptLine(line);
  // The reader was given the line with its carriage return; it is dropped here so that the checks
  // below expect a line of a CR LF script to read as if it ended in LF alone. Only one is dropped.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t first = line.find_first_not_of(kBlanks);
  const bool blank = first == std::string_view::npos || line[first] == '#';
  // Comparing the two answers checks both directions: a blank or # line must be read as Blank, and
  // no other line may be.
  Require((read.kind == ScriptLineKind::Blank) == blank);
  if (read.kind == ScriptLineKind::Error) Require(!read.error.empty());
  if (read.kind != ScriptLineKind::Command) return;
  const ScriptCommand& command = read.command;
  const std::vector<int32_t>& numbers = command.numbers;
  switch (command.verb) {
    case ScriptVerb::Command: Require(numbers.size() == 1 && IsCommandId(numbers[0])); break;
    // -1 is allowed here and for DoubleClick, but not for ClickColumn, which starts at 0.
    case ScriptVerb::Pick: Require(AllIn(numbers, -1, 1 << 30)); break;
    case ScriptVerb::Key: Require(numbers.size() == 1); break;
    case ScriptVerb::ClickColumn: Require(numbers.size() == 1 && AllIn(numbers, 0, 1 << 30)); break;
    case ScriptVerb::DoubleClick: Require(numbers.size() == 1 && AllIn(numbers, -1, 1 << 30)); break;
    case ScriptVerb::AbortAfter: Require(numbers.size() == 1 && AllIn(numbers, 1, 1 << 30)); break;
    case ScriptVerb::Resize: Require(numbers.size() == 2 && AllIn(numbers, 0, 0xFFFF)); break;
    case ScriptVerb::Answer:
      Require(numbers.size() == 1 && (numbers[0] == 1 || numbers[0] == 2 || numbers[0] == 6 || numbers[0] == 7));
      break;
    // A verb not named above must come without numbers.
    default: Require(numbers.empty()); break;
  }
  if (command.verb == ScriptVerb::Set) {
    const std::string& option = command.option;
    if (option == "numbers") {
      Require(command.text == "on" || command.text == "off");
    } else if (option == "placement") {
      Require(command.text == "files" || command.text == "folders" || command.text == "mixed");
    } else if (option == "playlist-format") {
      Require(command.text == "m3u8" || command.text == "m3u");
    } else if (option == "playlist-separator") {
      Require(command.text == "slash" || command.text == "backslash");
    } else if (option == "playlist-extinf" || option == "playlist-per-folder" || option == "times-in-order" ||
               option == "folders-of-folders") {
      Require(command.text == "on" || command.text == "off");
    } else if (option == "player") {
      Require(command.text == "generic" || command.text == "car" || command.text == "index" || command.text == "custom");
    } else if (option == "player-files" || option == "player-folders" || option == "player-depth") {
      // The order matters: std::stoi throws on an empty text or a number too large, so emptiness,
      // length and digits are tested first. "99999" gets as far as stoi and fails only at the
      // 65535 limit.
      Require(!command.text.empty() && command.text.size() <= 5 &&
              command.text.find_first_not_of("0123456789") == std::string::npos && std::stoi(command.text) <= 65535);
    } else {
      // Only these two options take free text; any other name reaching this point is one the
      // reader should have refused.
      Require(option == "prefixes" || option == "skip");
      Require(EndsWith(line, command.text));  // the rest of the line, blanks kept
    }
  } else if (command.verb == ScriptVerb::Launch || command.verb == ScriptVerb::StartAgain ||
             command.verb == ScriptVerb::Select || command.verb == ScriptVerb::Choose ||
             command.verb == ScriptVerb::Expand || command.verb == ScriptVerb::Collapse) {
    Require(EndsWith(line, command.text));  // the rest of the line, as written
  } else {
    Require(command.text.empty());
  }
}

// Gives one part more than there are separators, and empty parts are kept: "a\t\tb" cut at tabs is
// "a", "" and "b", and an empty text is one empty part.
std::vector<std::string> Split(std::string_view text, char at) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(at, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Undoes the escaping strictly: a backslash at the end of the field, or before anything but n, t
// or another backslash, traps.
std::string Unescaped(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    Require(i + 1 < field.size());
    // Stepping over the second character keeps pairs together: two backslashes and an n give one
    // backslash and the letter n, not a line feed.
    const char next = field[++i];
    Require(next == 'n' || next == 't' || next == '\\');
    text += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
  }
  return text;
}

void CheckRecord(std::string_view text) {
  const std::vector<std::string> fields = Split(text, '\t');
  const std::string record = FormatRecord(fields);
  Require(!record.empty() && record.back() == '\n');
  // The first line feed is also the last character, so there is no other.
  Require(record.find('\n') == record.size() - 1);  // one line
  // Only real tabs cut here; a tab inside a field was written as a backslash and a t.
  const std::vector<std::string> written = Split(std::string_view(record).substr(0, record.size() - 1), '\t');
  // This must come before the loop, which indexes written by the positions in fields.
  Require(written.size() == fields.size());  // whole fields
  for (size_t i = 0; i < fields.size(); ++i) Require(Unescaped(written[i]) == fields[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : Split(script, '\n')) CheckLine(line);
  // The input goes in with its line feeds, so fields may hold them and the escaping of line feeds
  // is tried too.
  CheckRecord(script);
  return 0;
}
