#include "frontends/common/menu_table.h"

#include <algorithm>
#include <string>

#include "app/command_table.h"
#include "app/texts.h"
#include "platform/shell.h"

namespace {
// The popups: each stands in its parent at its place, as a command does.
struct PopupRow {
  MenuId popup;
  TextId caption;
  MenuId parent;
  int32_t place;
};
constexpr PopupRow kPopups[] = {
    {kInFile, kTextMenuFile, kInBar, 10},        {kInEdit, kTextMenuEdit, kInBar, 20},
    {kInSort, kTextMenuSort, kInEdit, 12},       {kInBatchSort, kTextMenuBatchSort, kInEdit, 13},
    {kInTools, kTextMenuTools, kInBar, 30},
};

// The status tips: what the status bar says while an item is highlighted.
struct TipRow {
  int32_t command;
  TextId tip;
};
constexpr TipRow kTips[] = {
    {kCommandBatchByName, kTextTipBatchByName},
};

struct Item {
  int32_t place;
  int32_t command;  // kMenuPopup for a popup
  TextId caption;
  MenuId popup;
};

void AddMenu(MenuId menu, int32_t depth, std::vector<MenuRow>& rows) {
  std::vector<Item> items;
  for (size_t i = 0; i < kCommandRowCount; ++i)
    if (kCommandRows[i].menu == menu)
      items.push_back({kCommandRows[i].place, kCommandRows[i].id, kCommandRows[i].text, kInBar});
  for (const PopupRow& popup : kPopups)
    if (popup.parent == menu) items.push_back({popup.place, kMenuPopup, popup.caption, popup.popup});
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.place < b.place; });
  for (size_t i = 0; i < items.size(); ++i) {
    // The bar has no separators: its one-click items follow the popups.
    if (i > 0 && depth > 0 && items[i].place / 10 != items[i - 1].place / 10)
      rows.push_back({depth, kMenuSeparator, kTextNone});
    rows.push_back({depth, items[i].command, items[i].caption, MenuTip(items[i].command)});
    if (items[i].command == kMenuPopup) AddMenu(items[i].popup, depth + 1, rows);
  }
}
}  // namespace

std::vector<MenuRow> MenuTable() {
  std::vector<MenuRow> rows;
  AddMenu(kInBar, 0, rows);
  return rows;
}

std::vector<MenuRow> PlatformMenu() {
  ShellCommand restore{};
  SystemRestoreCommand(&restore);
  std::vector<MenuRow> rows;
  for (MenuRow row : MenuTable()) {
    if (row.command == kCommandOpenSystemRestore && restore.count == 0) {
      if (!rows.empty() && rows.back().command == kMenuSeparator) rows.pop_back();
      continue;
    }
    if (row.command == kCommandOpenExplorer && !FileManagerIsExplorer()) row.caption = kTextMenuOpenFileManager;
    rows.push_back(row);
  }
  return rows;
}

TextId MenuTip(int32_t command) {
  for (const TipRow& row : kTips)
    if (row.command == command) return row.tip;
  return kTextNone;
}

namespace {
constexpr uint32_t kKeyF1 = 0x70;  // VK_F1; F2 to F24 follow it
}  // namespace

// The modifiers, Esc and the function keys have the same names in every
// language, as Windows' own menus show them; the arrows come from the catalogue.
std::u16string MenuKeyText(uint32_t key, InterfaceLanguage language) {
  const uint32_t code = key & kKeyCodeMask;
  if (code == 0) return {};
  std::u16string text;
  if (key & kKeyControl) text += u"Ctrl+";
  if (key & kKeyAlt) text += u"Alt+";
  if (code == kKeyEscape) {
    text += u"Esc";
  } else if (code == kKeyUp) {
    text += UiTextIn(kTextKeyUp, language);
  } else if (code == kKeyDown) {
    text += UiTextIn(kTextKeyDown, language);
  } else if (code >= kKeyF1 && code < kKeyF1 + 24) {
    for (const char digit : "F" + std::to_string(code - kKeyF1 + 1)) text += static_cast<char16_t>(digit);
  } else {
    text += static_cast<char16_t>(code);  // a letter or digit: its own code
  }
  return text;
}

uint32_t CommandKey(int32_t command) {
  const CommandRow* row = FindCommand(command);
  return row != nullptr ? row->key : 0;
}
