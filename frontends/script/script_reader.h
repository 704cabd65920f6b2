// One line of a qelvo-script script read into the command it asks for,
// without carrying it out: a blank line (or a comment), a command, or what
// is wrong with the line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ScriptVerb {
  Launch, Command, Wait, Select, Expand, Collapse, Pick, Key, ClickColumn, DoubleClick, FocusList, FocusTree,
  Answer, Choose, AbortAfter, Resize, Close, Tree, Rows, Status, Menu, Layout, StartAgain, Title, Set, PlayIndex,
};

struct ScriptCommand {
  ScriptVerb verb = ScriptVerb::Wait;
  // launch, start-again, select, expand, collapse: the rest of the line after the verb and one blank, as
  // written; choose: the same, "" for cancel; set: the value, as written
  // after the option's name and one blank.
  std::string text;
  std::string option;  // set: numbers, placement, prefixes, skip, playlist-..., times-in-order
  // command: N; pick: the rows; key: the virtual-key code; click-column: C;
  // double-click: R; answer: the answer; abort-after: N; resize: W, H.
  std::vector<int32_t> numbers;
  bool alt = false;  // key ... alt
};

enum class ScriptLineKind { Blank, Command, Error };

struct ScriptLine {
  ScriptLineKind kind = ScriptLineKind::Blank;
  ScriptCommand command;  // kind Command
  std::string error;      // kind Error: what is wrong, for the message
};

// Blanks are the C white-space characters; a line of only those, or whose
// first other character is '#', is blank. line comes without its line feed;
// one carriage return at its end is dropped.
ScriptLine ReadScriptLine(std::string_view line);
