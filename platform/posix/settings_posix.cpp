// Settings on Linux: one INI file, $QELVO_CONFIG, else
// $XDG_CONFIG_HOME/qelvo/qelvo.conf, else ~/.config/qelvo/qelvo.conf.
#include "platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ini_text.h"
#include "platform/name_codec.h"
#include "platform/text.h"

namespace {
// An unset variable and an empty one both give "", so callers need a single test.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string SettingsPath() {
  std::string path = Environment("QELVO_CONFIG");
  if (!path.empty()) return path;
  std::string folder = Environment("XDG_CONFIG_HOME");
  if (folder.empty()) {
    const std::string home = Environment("HOME");
    // With no folder to build on, the empty path makes ReadSetting and WriteSetting return 0.
    if (home.empty()) return "";
    folder = home + "/.config";
  }
  return folder + "/qelvo/qelvo.conf";
}

IniValues ReadValues(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened counts as one without settings, so the first WriteSetting can
  // create it.
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return ParseIni(text.str());
}

// Every missing folder above path.
bool MakeParents(const std::string& path) {
  // The search starts at 1 to pass over a leading slash: "/a/b/c.conf" makes "/a", then "/a/b",
  // and leaves the file name alone.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Written beside the file and renamed over it: a cut-off write leaves the old file.
bool WriteValues(const std::string& path, const IniValues& values) {
  if (!MakeParents(path)) return false;
  const std::string temporary = path + ".new";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << FormatIni(values);
    // Buffered output may fail only when it is written out, so the flush comes before the check
    // that guards the old file.
    file.flush();
    if (!file) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}
}  // namespace

int ReadSetting(const char16_t* name, char16_t* out, int units) {
  if (units > 0) out[0] = 0;
  const std::string path = SettingsPath();
  if (path.empty()) return 0;
  const IniValues values = ReadValues(path);
  const auto found = values.find(EncodeName(name));
  if (found == values.end()) return 0;
  return DecodeNameInto(found->second.data(), found->second.size(), out, units) ? 1 : 0;
}

int WriteSetting(const char16_t* name, const char16_t* value) {
  const std::string path = SettingsPath();
  if (path.empty()) return 0;
  // The whole file is read, changed in one entry and written back, which carries the other
  // settings over.
  IniValues values = ReadValues(path);
  values[EncodeName(name)] = EncodeName(value);
  return WriteValues(path, values) ? 1 : 0;
}
