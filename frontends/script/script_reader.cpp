/*
 * Turns one line of text into a ScriptCommand or an error message, without carrying anything out.
 * ReadScriptLine splits the line into words, and ReadCommand looks the first one up among the
 * plain verbs, then the number verbs, then a chain of special cases, handing set to ReadSet. The
 * helpers throw ParseError on bad input, and ReadScriptLine alone catches it. No state is kept
 * between lines.
 */
#include "frontends/script/script_reader.h"

#include <charconv>

#include "app/command_table.h"
#include "app/notifications.h"
#include "frontends/common/message_boxes.h"

namespace {
using Words = std::vector<std::string_view>;

constexpr std::string_view kBlanks = " \t\n\v\f\r";
// Upper bound for row, column and step numbers: 1073741824, far enough below the int32_t limit
// that adding one cannot overflow.
constexpr int32_t kLargest = 1 << 30;

struct ParseError {
  std::string what;
};

// The words are views into line, not copies. ReadSet and ReadCommand rely on that when they
// subtract pointers to find a word's offset, so line must outlive the result.
Words SplitWords(std::string_view line) {
  Words words;
  size_t start = line.find_first_not_of(kBlanks);
  while (start != std::string_view::npos) {
    const size_t end = line.find_first_of(kBlanks, start);
    words.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? end : line.find_first_not_of(kBlanks, end);
  }
  return words;
}

// Both bounds are included. The whole word must be used up: for "12x" stop rests on the x and the
// word is refused. A leading minus is read, a leading plus is not, and a value too big for int32_t
// comes back as a failure.
int32_t ParseInteger(std::string_view word, int32_t minimum, int32_t maximum) {
  int32_t value = 0;
  const char* end = word.data() + word.size();
  auto [stop, failure] = std::from_chars(word.data(), end, value);
  if (failure != std::errc() || stop != end || value < minimum || value > maximum)
    throw ParseError{"not a number in range: " + std::string(word)};
  return value;
}

void RequireCount(const Words& words, size_t count, const char* usage) {
  if (words.size() != count) throw ParseError{std::string("usage: ") + usage};
}

// An unknown name is no error: it gets the one code at the end, so "key x" and "key y" read the
// same.
int32_t KeyCode(std::string_view name) {
  struct Key {
    std::string_view name;
    uint32_t code;
  };
  static constexpr Key keys[] = {
      {"back", kKeyBack}, {"tab", kKeyTab}, {"return", kKeyReturn}, {"up", kKeyUp}, {"down", kKeyDown}};
  for (const Key& key : keys)
    if (key.name == name) return static_cast<int32_t>(key.code);
  return 0x41;  // any other key
}

// Verbs without arguments: "wait" and "close" alone, the printing ones
// whatever follows them.
struct PlainVerb {
  const char* name;
  ScriptVerb verb;
  bool alone;
};
constexpr PlainVerb kPlainVerbs[] = {
    {"wait", ScriptVerb::Wait, true},     {"close", ScriptVerb::Close, true},
    {"tree", ScriptVerb::Tree, false},    {"rows", ScriptVerb::Rows, false},
    {"status", ScriptVerb::Status, false}, {"menu", ScriptVerb::Menu, false},
    {"layout", ScriptVerb::Layout, false}, {"title", ScriptVerb::Title, false},
    {"index", ScriptVerb::PlayIndex, false},
};

// Verbs of one number in a range.
struct NumberVerb {
  std::string_view name;
  ScriptVerb verb;
  int32_t minimum, maximum;
  const char* usage;
};
constexpr NumberVerb kNumberVerbs[] = {
    {"command", ScriptVerb::Command, kFirstCommand, kLastCommand, "command N"},
    {"click-column", ScriptVerb::ClickColumn, 0, kLargest, "click-column C"},
    {"double-click", ScriptVerb::DoubleClick, -1, kLargest, "double-click R"},
    {"abort-after", ScriptVerb::AbortAfter, 1, kLargest, "abort-after N"},
};

// The options of one word from a fixed set.
struct ChoiceOption {
  std::string_view name;
  // Shorter sets leave the remaining places empty, and IsChoice skips those.
  std::string_view values[4];
};
// A new option also needs a line in the runner's SetSortOption, which silently ignores names it
// does not know, and a mention in the usage text of ReadSet.
constexpr ChoiceOption kChoiceOptions[] = {
    {"numbers", {"on", "off"}},
    {"placement", {"files", "folders", "mixed"}},
    {"player", {"generic", "car", "index", "custom"}},
    {"playlist-format", {"m3u8", "m3u"}},
    {"playlist-separator", {"slash", "backslash"}},
    {"playlist-extinf", {"on", "off"}},
    {"playlist-per-folder", {"on", "off"}},
    {"times-in-order", {"on", "off"}},
    {"folders-of-folders", {"on", "off"}},
};

bool IsChoice(const ChoiceOption& option, std::string_view value) {
  for (std::string_view allowed : option.values)
    if (!allowed.empty() && allowed == value) return true;
  return false;
}

bool IsPlayerLimitName(std::string_view name) {
  return name == "player-files" || name == "player-folders" || name == "player-depth";
}

// The length is checked before std::stoi so that a long word cannot make the conversion throw.
// 65535 passes and 65536 does not; 00007 passes, while 000007 is too long.
bool IsLimitValue(std::string_view word) {
  if (word.empty() || word.size() > 5) return false;
  for (char unit : word)
    if (unit < '0' || unit > '9') return false;
  return std::stoi(std::string(word)) <= 65535;
}

// set NAME VALUE: the options of kChoiceOptions, the custom player's
// numbers, and the lists prefixes and skip, whose value is the rest of the
// line (blanks kept).
ScriptCommand ReadSet(std::string_view line, const Words& words) {
  constexpr const char* usage =
      "usage: set numbers on|off | set placement files|folders|mixed | set prefixes TEXT | set skip TEXT"
      " | set player generic|car|index|custom | set player-files|player-folders|player-depth N"
      " | set playlist-format m3u8|m3u | set playlist-separator slash|backslash | set playlist-extinf on|off"
      " | set playlist-per-folder on|off | set times-in-order on|off | set folders-of-folders on|off";
  if (words.size() < 2) throw ParseError{usage};
  ScriptCommand command;
  command.verb = ScriptVerb::Set;
  command.option = std::string(words[1]);
  // In "set skip  a b" the name starts at 4 and ends at 8, so the text is taken from 9 and keeps
  // the second blank: " a b".
  const size_t nameEnd = static_cast<size_t>(words[1].data() - line.data()) + words[1].size();
  command.text = nameEnd < line.size() ? std::string(line.substr(nameEnd + 1)) : std::string();
  // These two return before the word count is checked, so their value may hold blanks or be empty,
  // as in "set prefixes" alone.
  if (command.option == "prefixes" || command.option == "skip") return command;
  for (const ChoiceOption& option : kChoiceOptions) {
    if (option.name != command.option) continue;
    if (words.size() != 3 || !IsChoice(option, words[2])) throw ParseError{usage};
    command.text = std::string(words[2]);
    return command;
  }
  if (IsPlayerLimitName(command.option)) {
    if (words.size() != 3 || !IsLimitValue(words[2])) throw ParseError{usage};
    command.text = std::string(words[2]);
    return command;
  }
  throw ParseError{usage};
}

ScriptCommand ReadCommand(std::string_view line, const Words& words) {
  const std::string_view verb = words[0];
  // The text after the verb and one blank, as written.
  const size_t verbEnd = static_cast<size_t>(verb.data() - line.data()) + verb.size();
  // When one blank and nothing else follows the verb, verbEnd + 1 equals the line's length, and
  // substr then gives an empty view instead of throwing.
  const std::string rest(verbEnd < line.size() ? line.substr(verbEnd + 1) : std::string_view());
  ScriptCommand command;
  for (const PlainVerb& plain : kPlainVerbs) {
    if (plain.name != verb) continue;
    if (plain.alone) RequireCount(words, 1, plain.name);
    command.verb = plain.verb;
    return command;
  }
  for (const NumberVerb& number : kNumberVerbs) {
    if (number.name != verb) continue;
    RequireCount(words, 2, number.usage);
    command.verb = number.verb;
    command.numbers = {ParseInteger(words[1], number.minimum, number.maximum)};
    // The range check alone would let through a number between the first and last command that
    // belongs to no command.
    if (number.verb == ScriptVerb::Command && !IsCommandId(command.numbers[0]))
      throw ParseError{"not a number in range: " + std::string(words[1])};
    return command;
  }
  if (verb == "launch" || verb == "start-again") {
    command.verb = verb == "launch" ? ScriptVerb::Launch : ScriptVerb::StartAgain;
    command.text = rest;
  } else if (verb == "select") {
    if (words.size() < 2) throw ParseError{"usage: select PATH"};
    command.verb = ScriptVerb::Select;
    command.text = rest;
  } else if (verb == "expand" || verb == "collapse") {
    if (words.size() < 2) throw ParseError{"usage: " + std::string(verb) + " PATH"};
    command.verb = verb == "expand" ? ScriptVerb::Expand : ScriptVerb::Collapse;
    command.text = rest;
  } else if (verb == "choose") {
    if (words.size() < 2) throw ParseError{"usage: choose PATH|cancel"};
    command.verb = ScriptVerb::Choose;
    // The word count above rules out a missing path, so empty text can stand for cancel without
    // ambiguity.
    command.text = rest == "cancel" ? std::string() : rest;
  } else if (verb == "pick") {
    command.verb = ScriptVerb::Pick;
    // No numbers at all is accepted and makes PickRows clear the selection. A row of -1 passes
    // here too, and the runner reports it as no such row.
    for (size_t i = 1; i < words.size(); ++i) command.numbers.push_back(ParseInteger(words[i], -1, kLargest));
  } else if (verb == "key") {
    if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "alt"))
      throw ParseError{"usage: key NAME [alt]"};
    command.verb = ScriptVerb::Key;
    command.numbers = {KeyCode(words[1])};
    command.alt = words.size() == 3;
  } else if (verb == "focus") {
    RequireCount(words, 2, "focus list|tree");
    if (words[1] != "list" && words[1] != "tree") throw ParseError{"usage: focus list|tree"};
    command.verb = words[1] == "list" ? ScriptVerb::FocusList : ScriptVerb::FocusTree;
  } else if (verb == "answer") {
    RequireCount(words, 2, "answer yes|no|cancel|ok");
    command.verb = ScriptVerb::Answer;
    command.numbers = {AnswerNamed(words[1])};
    // AnswerNamed giving 0 is taken as an unknown name.
    if (command.numbers[0] == 0) throw ParseError{"usage: answer yes|no|cancel|ok"};
  } else if (verb == "set") {
    command = ReadSet(line, words);
  } else if (verb == "resize") {
    RequireCount(words, 3, "resize W H");
    command.verb = ScriptVerb::Resize;
    // Each size must fit in 16 bits, since the runner's Resize packs both into one 32-bit value.
    command.numbers = {ParseInteger(words[1], 0, 0xFFFF), ParseInteger(words[2], 0, 0xFFFF)};
  } else {
    throw ParseError{"unknown command: " + std::string(verb)};
  }
  return command;
}
}  // namespace

ScriptLine ReadScriptLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ScriptLine read;
  const Words words = SplitWords(line);
  if (words.empty() || words[0].front() == '#') return read;
  try {
    // If ReadCommand throws, this assignment has not happened and the command keeps its default
    // verb, Wait, so callers must look at kind first.
    read.command = ReadCommand(line, words);
    read.kind = ScriptLineKind::Command;
  } catch (const ParseError& error) {
    read.kind = ScriptLineKind::Error;
    read.error = error.what;
  }
  return read;
}
