/*
 * Joins two texts around one separator, measuring first so that out receives either the whole
 * result or an empty text.
 */
#include "model/paths.h"

#include <cstring>

#include "platform/fs.h"

namespace {
int JoinWithSeparator(char16_t* out, int units, const char16_t* left, const char16_t* right) {
  const int leftLength = TextLength(left);
  const int rightLength = TextLength(right);
  // One unit goes to the separator, and >= keeps one for the terminator: lengths 2 and 4 need
  // units of at least 8.
  if (leftLength + 1 + rightLength >= units) {
    if (units > 0) out[0] = 0;
    return 0;
  }
  std::memmove(out, left, sizeof(char16_t) * leftLength);
  out[leftLength] = fileServices->Separator();
  std::memmove(out + leftLength + 1, right, sizeof(char16_t) * rightLength);
  out[leftLength + 1 + rightLength] = 0;
  return 1;
}
}  // namespace

int JoinPath(char16_t* out, int units, const char16_t* parent, const char16_t* name) {
  return JoinWithSeparator(out, units, parent, name);
}

int MakeSearchPattern(char16_t* out, int units, const char16_t* folder) {
  return JoinWithSeparator(out, units, folder, u"*.*");
}
