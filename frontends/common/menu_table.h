// The main window's menu, in the order it stands: the popups with their
// items and separators, then the one-click items on the bar itself (116 to
// 123, with the blanks that space them). Made from the command table's
// MENU and PLACE columns; every front end's menu is this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/texts.h"

constexpr int32_t kMenuPopup = 0;
constexpr int32_t kMenuSeparator = -1;

struct MenuRow {
  int32_t depth;            // 0 on the bar, 1 in a popup of the bar, 2 in one of its popups
  int32_t command;          // a command id, kMenuPopup (its rows follow, one deeper) or kMenuSeparator
  TextId caption;           // with its "&" mnemonic; kTextNone for a separator
  TextId tip = kTextNone;   // what the status bar says while the item is highlighted
};

// Every command's row in its menu, whatever the platform.
std::vector<MenuRow> MenuTable();

// The menu as this platform shows it: the file manager under its own name,
// and no System Restore (nor the separator before it) where the system has
// none. The command stays in the command table either way.
std::vector<MenuRow> PlatformMenu();
// The status tip of command, kTextNone for one without.
TextId MenuTip(int32_t command);
// The text of a command row's key (KEY column) in language, as a menu shows
// it after the caption: "Ctrl+O", "F5", "Alt+Up"; empty for no key.
std::u16string MenuKeyText(uint32_t key, InterfaceLanguage language);
// The key of command's row; 0 for none.
uint32_t CommandKey(int32_t command);
