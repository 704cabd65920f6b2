// The audio formats whose tags the program reads, as file names tell them.
#pragma once
#include <cstdint>

enum AudioFormat : int32_t {
  kNotAudio = 0,
  kMp3Audio,   // .mp3
  kMp4Audio,   // .m4a
  kAacAudio,   // .aac: an MP4 file, or raw AAC with an ID3 tag in front
  kAsfAudio,   // .wma
  kFlacAudio,  // .flac
  kOggAudio,   // .ogg, .oga: Vorbis, Opus, FLAC or Speex inside
  kOpusAudio,  // .opus
  kWavAudio,   // .wav
};
