#include "ops/audio_names.h"

#include "platform/text.h"

namespace {
const char16_t* const kAudioExtensions[] = {u".mp3", u".m4a", u".aac", u".wma", u".flac",
                                            u".ogg", u".opus", u".wav", nullptr};

char16_t FoldAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool EndsWith(const char16_t* name, int length, const char16_t* extension) {
  const int extensionLength = TextLength(extension);
  if (length <= extensionLength) return false;  // a name that is only the extension plays nothing
  const char16_t* tail = name + length - extensionLength;
  for (int i = 0; i < extensionLength; ++i)
    if (FoldAscii(tail[i]) != extension[i]) return false;
  return true;
}
}  // namespace

const char16_t* const* AudioExtensions() { return kAudioExtensions; }

int32_t IsAudioName(const char16_t* name) {
  const int length = TextLength(name);
  for (const char16_t* const* extension = kAudioExtensions; *extension != nullptr; ++extension)
    if (EndsWith(name, length, *extension)) return 1;
  return 0;
}
