#include "ops/audio_files.h"

#include "tags/audio_tags.h"

int32_t IsAudioFileName(const char16_t* name) { return AudioFormatOfName(name) != kNotAudio; }
