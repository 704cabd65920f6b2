// Settings on Linux: one INI file, $QELVO_CONFIG, else
// $XDG_CONFIG_HOME/qelvo/qelvo.conf, else ~/.config/qelvo/qelvo.conf.
#include "platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ini_text.h"
#include "platform/name_codec.h"
#include "platform/posix/regular_file.h"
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

// Four values of at most 1,040 units each take a few kilobytes; a megabyte
// leaves room for comments written by hand, and nothing larger is read.
constexpr size_t kMostSettingsBytes = size_t{1} << 20;

// The values in the settings file; none when it is missing, or when what is
// there is no regular file of a sane size (then refused is set).
IniValues ReadValues(const std::string& path, bool* refused = nullptr) {
  std::vector<uint8_t> bytes;
  const RegularFileRead read = ReadRegularFile(path, kMostSettingsBytes, &bytes);
  if (refused) *refused = read == RegularFileRead::Refused;
  if (read != RegularFileRead::Read) return {};
  return ParseIni(std::string(bytes.begin(), bytes.end()));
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

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Written beside the file, under a name of its own (nothing there to wait
// on), and renamed over it: a cut-off write leaves the old file.
bool WriteValues(const std::string& path, const IniValues& values) {
  if (!MakeParents(path)) return false;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  const bool written = WriteAll(fd, FormatIni(values)) && ::fchmod(fd, 0644) == 0;
  const bool closed = ::close(fd) == 0;
  if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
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
  bool refused = false;
  IniValues values = ReadValues(path, &refused);
  // What is there is the user's, whatever it is: never written over.
  if (refused) return 0;
  values[EncodeName(name)] = EncodeName(value);
  return WriteValues(path, values) ? 1 : 0;
}

int UserFoldersFromEnvironment() { return 1; }
