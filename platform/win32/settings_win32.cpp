// Settings on Windows: string values under HKEY_CURRENT_USER\Software\Qelvo,
// a name "Group/key" as the value "key" of the subkey "Group".
#include "platform/settings.h"

#include <windows.h>

#include <string>

namespace {
constexpr wchar_t kRoot[] = L"Software\\Qelvo";

// Splits at the last slash, so "A/B/c" gives value "c" under Software\Qelvo\A/B; a name without a
// slash is a value of the root key itself.
void SplitName(const char16_t* name, std::wstring* key, std::wstring* value) {
  const std::wstring whole(reinterpret_cast<const wchar_t*>(name));
  const size_t slash = whole.rfind(L'/');
  *key = kRoot;
  if (slash == std::wstring::npos) {
    *value = whole;
    return;
  }
  *key += L"\\" + whole.substr(0, slash);
  *value = whole.substr(slash + 1);
}
}  // namespace

// Returns 1 with a terminated string in out, or 0 with out emptied if it has room. A missing key
// or value, another type and a text too long all give 0.
int ReadSetting(const char16_t* name, char16_t* out, int units) {
  if (units > 0) out[0] = 0;
  std::wstring key, value;
  SplitName(name, &key, &value);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  // In bytes: the buffer's capacity going in, the stored size coming back.
  DWORD bytes = static_cast<DWORD>(units) * sizeof(wchar_t);
  const LONG result =
      RegQueryValueExW(opened, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes);
  RegCloseKey(opened);
  const DWORD length = bytes / sizeof(wchar_t);
  // The query may already have put another type's data into out, so it is emptied again.
  if (result != ERROR_SUCCESS || type != REG_SZ || units <= 0) {
    if (units > 0) out[0] = 0;
    return 0;
  }
  // A stored value need not end in a terminator.
  if (length > 0 && out[length - 1] == 0) return 1;
  // With units 4, an unterminated "abcd" has length 4 and leaves no room for the terminator.
  if (static_cast<int>(length) >= units) {
    out[0] = 0;
    return 0;
  }
  // Also ends a value of zero bytes, which reads as an empty string.
  out[length] = 0;
  return 1;
}

int WriteSetting(const char16_t* name, const char16_t* value) {
  std::wstring key, valueName;
  SplitName(name, &key, &valueName);
  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created,
                      nullptr) != ERROR_SUCCESS)
    return 0;
  const std::wstring text(reinterpret_cast<const wchar_t*>(value));
  // The size counts the terminator: "abc" is stored as 8 bytes.
  const LONG result = RegSetValueExW(created, valueName.c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(created);
  return result == ERROR_SUCCESS ? 1 : 0;
}

int UserFoldersFromEnvironment() { return 0; }
