// The controls' font: the system's message font for the window's DPI.
#include "frontends/win32/win32_window.h"

namespace {
HFONT messageFont = nullptr;
UINT messageFontDpi = 0;

// SystemParametersInfoForDpi where the system has it (Windows 10 1607 on).
BOOL MetricsForDpi(NONCLIENTMETRICSW* metrics, UINT dpi) {
  using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const auto forDpi = reinterpret_cast<ForDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
  if (forDpi != nullptr && dpi != 0) return forDpi(SPI_GETNONCLIENTMETRICS, sizeof *metrics, metrics, 0, dpi);
  return SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof *metrics, metrics, 0);
}
}  // namespace

HFONT MessageFont(UINT dpi) {
  if (messageFont != nullptr && messageFontDpi == dpi) return messageFont;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  HFONT font = MetricsForDpi(&metrics, dpi) ? CreateFontIndirectW(&metrics.lfMessageFont) : nullptr;
  if (font == nullptr) return messageFont != nullptr ? messageFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // The old font stays: a control may still hold it until it is given the new one.
  messageFont = font;
  messageFontDpi = dpi;
  return messageFont;
}

void UseMessageFont(HWND control) {
  if (control == nullptr) return;
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(MessageFont(messageFontDpi)), TRUE);
}

void OnDpiChanged(HWND window, UINT dpi, const RECT* suggested) {
  MessageFont(dpi);
  for (HWND control = GetWindow(window, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT))
    UseMessageFont(control);
  if (suggested != nullptr)
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}
