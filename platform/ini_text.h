// The INI text that QSettings reads and writes, for simple "key=value" lines
// in groups: "[General]" holds the keys of no group, "[Sort]" those named
// "Sort/...". Values are UTF-8.
#pragma once
#include <map>
#include <string>
#include <string_view>

using IniValues = std::map<std::string, std::string>;  // "Group/key" or "key" -> value

// Lines it cannot read (no "=", a group without "]") are skipped.
IniValues ParseIni(std::string_view text);
std::string FormatIni(const IniValues& values);
