// The README's list of commands against the command table: every row once,
// in the order of the ids, with its captions in both languages, its key and
// the menu it stands in. A new row without its line fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/texts.h"
#include "frontends/common/menu_table.h"
#include "frontends/script/script_state.h"

namespace {

struct ListedCommand {
  std::string id, menu, japanese, english, key;
  bool operator==(const ListedCommand&) const = default;
};

// Writes the row in the README's own form, so the list in a failure message can be copied straight
// into it.
std::string Line(const ListedCommand& command) {
  return "| " + command.id + " | " + command.menu + " | " + command.japanese + " | " + command.english + " | " +
         command.key + " |";
}

// The modifiers are flag bits beside the key code, so each is tested alone and the code is masked
// out. Control with 'C' gives "Ctrl+C", Escape with the list bit "Esc in the list", 0 an empty
// cell. A code without a branch here prints as its single character, so another named key needs
// its own.
std::string KeyName(uint32_t key) {
  if (key == 0) return "";
  std::string name;
  if (key & kKeyControl) name += "Ctrl+";
  if (key & kKeyAlt) name += "Alt+";
  const uint32_t code = key & kKeyCodeMask;
  name += code == kKeyEscape ? "Esc"
          : code == kKeyF5   ? "F5"
          : code == kKeyUp   ? "Up"
          : code == kKeyDown ? "Down"
                             : std::string(1, static_cast<char>(code));
  if (key & kKeyInList) name += " in the list";
  return name;
}

std::string WithoutMnemonic(std::string caption) {
  for (size_t mark; (mark = caption.find('&')) != std::string::npos;) caption.erase(mark, 1);
  return caption;
}

// The menu of each command as the menu table places it: its popups' English
// captions, "File" or "Edit > Sort"; "bar" for a one-click item.
std::map<int32_t, std::string> MenuPaths() {
  std::map<int32_t, std::string> paths;
  std::vector<std::string> open;  // the popup open at each depth
  for (const MenuRow& row : MenuTable()) {
    // Cuts the open popups down to those that still enclose this row: after an item in "Edit >
    // Sort", a row at depth 1 leaves just "Edit". A deeper row has to follow its popup's row, or
    // resize would pad the path with empty names.
    open.resize(static_cast<size_t>(row.depth));
    if (row.command == kMenuPopup) {
      open.push_back(WithoutMnemonic(ToUtf8(UiTextIn(row.caption, kEnglish))));
    } else if (row.command != kMenuSeparator) {
      std::string path;
      for (const std::string& popup : open) path += (path.empty() ? "" : " > ") + popup;
      paths[row.command] = path.empty() ? "bar" : path;
    }
  }
  return paths;
}

std::vector<ListedCommand> TableCommands() {
  const std::map<int32_t, std::string> menus = MenuPaths();
  // The map puts the rows in the order of their ids, whatever order the table has. In the loop,
  // at() throws for a command that the menu table does not place, so such a row fails the test.
  std::map<int32_t, ListedCommand> byId;
  for (const CommandRow& row : kCommandRows)
    byId[row.id] = {std::to_string(row.id), menus.at(row.id), "`" + ToUtf8(UiTextIn(row.text, kJapanese)) + "`",
                    "`" + ToUtf8(UiTextIn(row.text, kEnglish)) + "`", KeyName(row.key)};
  std::vector<ListedCommand> commands;
  for (const auto& [id, command] : byId) commands.push_back(command);
  return commands;
}

// The table rows between the README's two markers, cell by cell.
std::vector<ListedCommand> ReadmeCommands() {
  std::ifstream readme(QELVO_SOURCE_DIR "/README.md");
  EXPECT_TRUE(readme.is_open());
  std::vector<ListedCommand> commands;
  bool inList = false, ended = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("<!-- commands", 0) == 0) inList = true;
    if (line.rfind("<!-- end of commands", 0) == 0) ended = inList;
    // A digit must open the first cell, which passes over a heading and its rule of dashes. The
    // size is tested before line[2] is read.
    if (!inList || ended || line.rfind("| ", 0) != 0 || line.size() < 3 || line[2] < '0' || line[2] > '9') continue;
    std::vector<std::string> cells;
    // Dropping the leading bar avoids an empty first cell, and getline finds nothing after a
    // closing bar that ends the line, so a full row gives exactly five cells.
    std::stringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) {
      const size_t first = cell.find_first_not_of(' ');
      const size_t last = cell.find_last_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    EXPECT_EQ(cells.size(), 5u) << line;
    // EXPECT_EQ does not stop the function, so a short row is padded here to keep the indexing
    // below valid.
    cells.resize(5);
    commands.push_back({cells[0], cells[1], cells[2], cells[3], cells[4]});
  }
  EXPECT_TRUE(ended) << "the list stands between <!-- commands --> and <!-- end of commands -->";
  return commands;
}

TEST(CommandList, TheReadmeListsEveryRowOfTheCommandTable) {
  const std::vector<ListedCommand> table = TableCommands();
  const std::vector<ListedCommand> readme = ReadmeCommands();
  std::string expected;
  for (const ListedCommand& command : table) expected += Line(command) + "\n";
  for (size_t i = 0; i < table.size() || i < readme.size(); ++i) {
    // Rows are compared by position, so a missing, doubled or misplaced one shows. The loop stops
    // at the first difference, since one extra row would shift all that follow.
    if (i < table.size() && i < readme.size() && table[i] == readme[i]) continue;
    ADD_FAILURE() << "README line " << i + 1 << " of the list: "
                  << (i < readme.size() ? Line(readme[i]) : "(none)") << "\n  the table's: "
                  << (i < table.size() ? Line(table[i]) : "(none)") << "\nThe list as the table gives it:\n"
                  << expected;
    break;
  }
  EXPECT_EQ(readme.size(), table.size());
}

}  // namespace
