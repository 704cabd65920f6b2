// The word-sort collator kept in its built form in the user's cache folder,
// so that a start opens it instead of building it from its rules again.
#pragma once
#include <unicode/ucol.h>

#include <cstdint>
#include <string>
#include <vector>

enum class CollatorSource { kNone, kCache, kBuilt };

// A collator and the cache image it reads from, which ICU does not copy.
class CachedCollator {
 public:
  CachedCollator() = default;
  CachedCollator(const CachedCollator&) = delete;
  CachedCollator& operator=(const CachedCollator&) = delete;
  CachedCollator(CachedCollator&& other) noexcept;
  CachedCollator& operator=(CachedCollator&& other) noexcept;
  ~CachedCollator();

  UCollator* collator = nullptr;
  std::vector<uint8_t> image;  // empty for a collator built from its rules
  CollatorSource source = CollatorSource::kNone;
};

// $XDG_CACHE_HOME/qelvo (an absolute XDG_CACHE_HOME only), else
// $HOME/.cache/qelvo; empty when neither is set.
std::string CollatorCacheFolder();

// The cache file for locale's collator with the tailoring rule: named by
// ICU's version, the root collator's version, the locale and the rule.
std::string CollatorCachePath(const std::string& folder, const char* locale, const char16_t* rule);

// The collator from the cache file at path when the file is whole (size,
// checksum, key), ICU opens it and it orders the probes as the rule says;
// else the one build() makes (null on failure), then written to path for
// the next start through a temporary file and a rename. An empty path
// only builds. The collator has strength identical and normalization on.
CachedCollator OpenCachedCollator(const std::string& path, const char* locale,
                                  const char16_t* rule, UCollator* (*build)(const char* locale));
