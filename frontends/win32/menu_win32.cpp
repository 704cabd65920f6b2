// The main window's menu, built from the menu table in the interface's language.
#include "app/command_table.h"
#include "app/texts.h"
#include "frontends/common/menu_table.h"
#include "frontends/win32/win32_window.h"

#include <commctrl.h>

#include <string>

namespace {
bool IsSpacer(UINT command) { return command == kCommandSpacer || command == kCommandSpacerNarrow; }
}  // namespace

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
    } else if (IsSpacer(static_cast<UINT>(row.command))) {
      // A blank as wide as its caption that the arrow keys pass over, as
      // they pass a separator; the caption rides along as the item's data.
      MENUITEMINFOW item{};
      item.cbSize = sizeof item;
      item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA;
      item.fType = MFT_SEPARATOR | MFT_OWNERDRAW;
      item.wID = static_cast<UINT>(row.command);
      item.dwItemData = reinterpret_cast<ULONG_PTR>(caption);
      InsertMenuItemW(parent, GetMenuItemCount(parent), TRUE, &item);
    } else {
      // An item of a popup shows its key after a tab, as Windows' menus do.
      std::u16string text = UiText(row.caption);
      const std::u16string key = row.depth > 0 ? MenuKeyText(CommandKey(row.command), CurrentLanguage()) : u"";
      if (!key.empty()) text.append(u"\t").append(key);
      AppendMenuW(parent, MF_STRING, static_cast<UINT_PTR>(row.command), reinterpret_cast<const wchar_t*>(text.c_str()));
    }
  }
  return bar;
}

bool MeasureMenuSpacer(MEASUREITEMSTRUCT* item) {
  if (item == nullptr || item->CtlType != ODT_MENU || !IsSpacer(item->itemID)) return false;
  const auto* caption = reinterpret_cast<const wchar_t*>(item->itemData);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HDC screen = GetDC(mainWindow);
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  const HGDIOBJ old = SelectObject(screen, font);
  SIZE size{};
  if (caption != nullptr) GetTextExtentPoint32W(screen, caption, lstrlenW(caption), &size);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(mainWindow, screen);
  item->itemWidth = static_cast<UINT>(size.cx);
  item->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
  return true;
}

bool DrawMenuSpacer(const DRAWITEMSTRUCT* item) {
  if (item == nullptr || item->CtlType != ODT_MENU || !IsSpacer(item->itemID)) return false;
  BOOL flat = FALSE;
  SystemParametersInfoW(SPI_GETFLATMENU, 0, &flat, 0);
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(flat ? COLOR_MENUBAR : COLOR_MENU));
  return true;
}

void ShowMenuTip(UINT item, UINT flags, HMENU menu) {
  if (statusWindow == nullptr) return;
  const bool closed = flags == 0xFFFF && menu == nullptr;
  const TextId tip = closed || (flags & (MF_POPUP | MF_SEPARATOR)) ? kTextNone : MenuTip(static_cast<int32_t>(item));
  if (tip == kTextNone) {
    SendMessageW(statusWindow, SB_SIMPLE, FALSE, 0);
    return;
  }
  // The simple mode shows one text across the bar; the parts keep theirs for after.
  SendMessageW(statusWindow, SB_SIMPLE, TRUE, 0);
  SendMessageW(statusWindow, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(UiText(tip)));
}
