// The user's settings: short texts by name ("Group/key"), kept where the
// platform keeps a user's settings (Linux: an INI file under the user's
// config folder; Windows: HKEY_CURRENT_USER\Software\Qelvo).
#pragma once

// 1 and the value in out when the setting exists and fits units; 0 and an
// empty out otherwise.
int ReadSetting(const char16_t* name, char16_t* out, int units);
// 1 when the value was stored.
int WriteSetting(const char16_t* name, const char16_t* value);

// 1 where the user's folders and language are named by environment variables
// (XDG_CONFIG_HOME, XDG_CACHE_HOME, LANG, ...: Linux), 0 where the system
// keeps them (Windows: the registry and the display language).
int UserFoldersFromEnvironment();
