// The interface's language on Windows: the override, then the user's UI language.
#include "platform/text.h"

#include <windows.h>

void InterfaceLocaleName(char* out, int bytes) {
  if (bytes <= 0) return;
  out[0] = 0;
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = L"";
  const DWORD length = GetEnvironmentVariableW(L"QELVO_LANG", name, LOCALE_NAME_MAX_LENGTH);
  if (length == 0 || length >= LOCALE_NAME_MAX_LENGTH) {
    const LCID user = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (LCIDToLocaleName(user, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) name[0] = 0;
  }
  // Locale names are ASCII.
  int i = 0;
  for (; name[i] != 0 && i < bytes - 1; ++i) out[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
  out[i] = 0;
}
