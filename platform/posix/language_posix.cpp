// The interface's language on POSIX: the override, then the variables that
// name the language of messages, in the order gettext reads them.
#include "platform/text.h"

#include <cstdlib>
#include <initializer_list>

namespace {
void CopyName(const char* name, char* out, int bytes) {
  if (bytes <= 0) return;
  int i = 0;
  for (; name[i] != 0 && i < bytes - 1; ++i) out[i] = name[i];
  out[i] = 0;
}
}  // namespace

void InterfaceLocaleName(char* out, int bytes) {
  for (const char* variable : {"QELVO_LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != 0) {
      CopyName(value, out, bytes);
      return;
    }
  }
  CopyName("", out, bytes);
}
