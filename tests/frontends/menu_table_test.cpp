// The menu table's shape: what every front end builds its menu from.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "frontends/common/menu_table.h"
#include "platform/shell.h"

namespace {

// Walks the menu as a flat list of rows whose nesting is told by depth alone, so the checks
// compare a row with its neighbours or keep a stack of the popups still open. The table is built
// once, before the tests run, and three tests share it unchanged. The platform test walks
// PlatformMenu() instead and measures it against the shared row count, while the key test needs no
// table.
const std::vector<MenuRow> kMenuTable = MenuTable();
const size_t kMenuRowCount = kMenuTable.size();

TEST(MenuTable, EveryCommandStandsOnceAndTheBarItemsComeLast) {
  std::map<int32_t, int> seen;
  bool barItems = false;  // the one-click items have begun
  for (size_t i = 0; i < kMenuRowCount; ++i) {
    const MenuRow& row = kMenuTable[i];
    SCOPED_TRACE("row " + std::to_string(i));
    // Popups and separators must stay out of this count, or the size check at the end would take
    // them for extra ids.
    if (row.command > 0) ++seen[row.command];
    const bool onBar = row.depth == 0 && row.command > 0;
    if (onBar) barItems = true;
    if (barItems) {
      EXPECT_TRUE(onBar) << "nothing follows the one-click items";
    }
    if (onBar) {
      EXPECT_GE(row.command, kCommandSpacer);
      EXPECT_NE(row.command, kCommandAbort) << "Abort on the bar is its own command, 123";
    }
  }
  size_t commands = 0;
  for (int32_t command = kFirstCommand; command <= kLastCommand; ++command) {
    if (!IsCommandId(command)) continue;
    ++commands;
    // Reading seen[command] adds a zero entry for a command without a row. That command fails
    // here, and the size check below is left to catch only ids that are no command.
    EXPECT_EQ(seen[command], 1) << command;
  }
  EXPECT_EQ(seen.size(), commands) << "a row of an id that is no command";
}

TEST(MenuTable, PopupsHoldTheirRowsAndSeparatorsOnlyStandBetweenItems) {
  for (size_t i = 0; i < kMenuRowCount; ++i) {
    const MenuRow& row = kMenuTable[i];
    SCOPED_TRACE("row " + std::to_string(i));
    const MenuRow* before = i > 0 ? &kMenuTable[i - 1] : nullptr;
    const MenuRow* after = i + 1 < kMenuRowCount ? &kMenuTable[i + 1] : nullptr;
    if (before == nullptr) {
      EXPECT_EQ(row.depth, 0);
    } else if (row.depth > before->depth) {
      // Rows go deeper one level at a time but may come back several at once: from depth 2 to 0
      // passes, from 0 to 2 does not.
      EXPECT_EQ(row.depth, before->depth + 1);
      EXPECT_EQ(before->command, kMenuPopup) << "only a popup's rows go deeper";
    }
    if (row.command == kMenuPopup) {
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->depth, row.depth + 1) << "a popup holds something";
    }
    if (row.command == kMenuSeparator) {
      EXPECT_GT(row.depth, 0);
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->depth, row.depth) << "a separator does not end a popup";
      EXPECT_NE(after->command, kMenuSeparator);
      EXPECT_NE(before->command, kMenuPopup) << "a separator does not begin a popup";
      EXPECT_EQ(row.caption, kTextNone);
    }
  }
}

TEST(MenuTable, CaptionsHaveOneMnemonicOfTheirOwnAndTheSpacersAreBlank) {
  for (InterfaceLanguage language : {kJapanese, kEnglish}) {
    SCOPED_TRACE(language == kJapanese ? "Japanese" : "English");
    std::map<size_t, std::set<char16_t>> mnemonics;  // by the row of the popup they stand in (bar: none)
    std::vector<size_t> popups;                      // the popup open at each depth
    for (size_t i = 0; i < kMenuRowCount; ++i) {
      const MenuRow& row = kMenuTable[i];
      if (row.command == kMenuSeparator) continue;
      const std::u16string caption = UiTextIn(row.caption, language);
      SCOPED_TRACE("row " + std::to_string(i));
      // A row at depth d has d popups open above it, so cutting the stack to d drops those that
      // ended before this row. With popups 3 and 5 open, a row at depth 1 leaves 3 as its parent.
      // At depth 0 the stack is empty and kMenuRowCount, an index no row has, stands for the bar.
      popups.resize(static_cast<size_t>(row.depth));
      const size_t parent = popups.empty() ? kMenuRowCount : popups.back();
      // Pushed only after the parent is taken, because a popup's own mnemonic competes with its
      // neighbours and not with the rows inside it.
      if (row.command == kMenuPopup) popups.push_back(i);
      if (row.command == kCommandSpacer || row.command == kCommandSpacerNarrow) {
        EXPECT_FALSE(caption.empty());
        EXPECT_EQ(caption.find_first_not_of(u'\u3000'), std::u16string::npos) << "ideographic spaces only";
        continue;
      }
      if (row.depth == 0 && row.command > 0) {
        EXPECT_FALSE(caption.empty());
        EXPECT_EQ(caption.find(u'&'), std::u16string::npos) << "a one-click item has no mnemonic";
        continue;
      }
      const size_t mark = caption.find(u'&');
      ASSERT_NE(mark, std::u16string::npos);
      EXPECT_EQ(caption.find(u'&', mark + 1), std::u16string::npos);
      ASSERT_LT(mark + 1, caption.size());
      char16_t key = caption[mark + 1];
      // Japanese captions carry the key as "(&F)"; English ones mark a letter of a word.
      if (language == kEnglish && key >= u'a' && key <= u'z') key = static_cast<char16_t>(key - u'a' + u'A');
      // Only English keys were raised to upper case, so a small letter in a Japanese caption fails
      // here, as a digit does in either language.
      EXPECT_TRUE(key >= u'A' && key <= u'Z') << "a letter";
      EXPECT_TRUE(mnemonics[parent].insert(key).second) << "a mnemonic of its own in its menu";
    }
  }
}

// The menu this platform shows: the file manager under the platform's name
// for it, and System Restore only where the system has one, with no
// separator left at the end of its popup.
TEST(MenuTable, ThePlatformsMenuNamesOnlyWhatThePlatformHas) {
  ShellCommand restore{};
  SystemRestoreCommand(&restore);
  const std::vector<MenuRow> rows = PlatformMenu();
  bool restoreShown = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    restoreShown |= rows[i].command == kCommandOpenSystemRestore;
    if (rows[i].command == kCommandOpenExplorer)
      EXPECT_EQ(rows[i].caption, FileManagerIsExplorer() ? kTextMenuOpenExplorer : kTextMenuOpenFileManager);
    if (rows[i].command != kMenuSeparator) continue;
    ASSERT_LT(i + 1, rows.size());
    EXPECT_EQ(rows[i + 1].depth, rows[i].depth) << "a separator ends a popup at row " << i;
    EXPECT_NE(rows[i + 1].command, kMenuSeparator) << "two separators at row " << i;
  }
  EXPECT_EQ(restoreShown, restore.count > 0);
  // Without System Restore two rows go: the command and the separator that would otherwise end its
  // popup. The file manager's other name changes a caption, not the count.
  EXPECT_EQ(rows.size(), kMenuRowCount - (restore.count > 0 ? 0 : 2));
}

// The key of a command row as a menu shows it, in each language.
TEST(MenuTable, KeyTextsNameTheModifiersAndTheKey) {
  struct Case {
    uint32_t key;
    const char16_t* japanese;
    const char16_t* english;
  };
  // A key value is a key code with modifier flags added. kKeyInList leaves no trace in the text, 0
  // gives an empty text, and only the arrows differ between the languages.
  const Case cases[] = {
      {0, u"", u""},
      {kKeyControl | 'O', u"Ctrl+O", u"Ctrl+O"},
      {kKeyF5, u"F5", u"F5"},
      {0x70 + 11, u"F12", u"F12"},
      {kKeyEscape, u"Esc", u"Esc"},
      {kKeyInList | kKeyAlt | kKeyUp, u"Alt+\u2191", u"Alt+Up"},
      {kKeyInList | kKeyAlt | kKeyDown, u"Alt+\u2193", u"Alt+Down"},
      {kKeyControl | kKeyAlt | 'Z', u"Ctrl+Alt+Z", u"Ctrl+Alt+Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(MenuKeyText(c.key, kJapanese), c.japanese);
    EXPECT_EQ(MenuKeyText(c.key, kEnglish), c.english);
  }
  EXPECT_EQ(CommandKey(kCommandOpen), kKeyControl | 'O');
  EXPECT_EQ(CommandKey(kCommandExit), 0u);
}
}  // namespace
