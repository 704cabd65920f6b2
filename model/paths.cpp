#include "model/paths.h"
#include "platform/fs.h"

namespace {
int JoinWithSeparator(char16_t* out, int units, const char16_t* left, const char16_t* right) {
  const char16_t format[] = {u'%', u's', fileServices->Separator(), u'%', u's', 0};
  return FormatText(out, units, format, left, right) >= 0;
}
}  // namespace

int JoinPath(char16_t* out, int units, const char16_t* parent, const char16_t* name) {
  return JoinWithSeparator(out, units, parent, name);
}

int MakeSearchPattern(char16_t* out, int units, const char16_t* folder) {
  return JoinWithSeparator(out, units, folder, u"*.*");
}
