// The main window's menu, built from the menu table in the interface's language.
#include "app/texts.h"
#include "frontends/common/menu_table.h"
#include "frontends/win32/win32_window.h"

HMENU BuildMainMenu() {
  HMENU bar = CreateMenu();
  if (bar == nullptr) return nullptr;
  // The popup that the rows of each depth go into; index 0 is the bar.
  HMENU into[3] = {bar, nullptr, nullptr};
  for (const MenuRow& row : PlatformMenu()) {
    HMENU parent = into[row.depth];
    const wchar_t* caption = reinterpret_cast<const wchar_t*>(UiText(row.caption));
    if (row.command == kMenuPopup) {
      HMENU popup = CreatePopupMenu();
      AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), caption);
      into[row.depth + 1] = popup;
    } else if (row.command == kMenuSeparator) {
      AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(parent, MF_STRING, static_cast<UINT_PTR>(row.command), caption);
    }
  }
  return bar;
}
