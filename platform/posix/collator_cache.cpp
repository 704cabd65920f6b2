/*
 * Gets a collator from a saved image when that image passes its checks, and otherwise builds it
 * and saves the image for later. OpenCachedCollator hashes the ICU version, root version, locale
 * and rule into a key; the key stands in the file name as well as the header, so an image made
 * under other conditions does not match. WriteImage and OpenFromImage share one layout, a Header
 * followed by ICU's binary form. The collator goes on reading from the loaded bytes, so
 * CachedCollator owns both and closes the collator before it lets the bytes go.
 */
#include "platform/posix/collator_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/posix/regular_file.h"

namespace {
constexpr char kMagic[8] = {'Q', 'L', 'V', 'C', 'O', 'L', '1', '\n'};
// 67,108,864 bytes, which fits the int32_t length that ucol_openBinary takes.
constexpr size_t kMostImageBytes = size_t{64} << 20;

// Pairs whose order a collator opened from the cache must give as the built
// one did: the rule, case, kanji readings (U+4E9C, U+4E00), accents, kana
// (hiragana and katakana a), composition.
struct ProbePair {
  const char16_t* a;
  const char16_t* b;
};
constexpr ProbePair kProbes[] = {{u"co-op", u"coo"}, {u"it's", u"itr"}, {u"a", u"B"},
                                 {u"\u4E9C", u"\u4E00"}, {u"\u00E4", u"z"}, {u"\u3042", u"\u30A2"},
                                 {u"e\u0301", u"\u00E9"}, {u"co-op", u"coop"}};
constexpr int kProbeCount = sizeof kProbes / sizeof kProbes[0];

// Copied to and from the file as raw memory, so field order and byte order are part of the format.
// With eight probes it is 40 bytes without padding; a changed layout needs a new kMagic, or old
// files would be read with the wrong fields.
struct Header {
  char magic[8];
  uint64_t key;
  uint64_t payloadBytes;
  uint64_t checksum;
  int8_t probes[kProbeCount];
};
static_assert(sizeof(Header) % 8 == 0, "the image that follows stays aligned");

// Takes whole 8-byte words first, then the rest singly: 19 bytes are two words and three bytes.
// The stride is therefore part of the result, and changing it turns away existing files. Passing
// an earlier result as hash chains two buffers.
uint64_t HashBytes(const void* data, size_t size, uint64_t hash = 14695981039346656037ull) {
  constexpr uint64_t kPrime = 1099511628211ull;
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t at = 0;
  for (; at + 8 <= size; at += 8) {  // a word at a time: an image is hundreds of KiB
    uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    hash = (hash ^ word) * kPrime;
  }
  for (; at < size; ++at) hash = (hash ^ bytes[at]) * kPrime;
  return hash;
}

std::string VersionText(const UVersionInfo version) {
  char text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(version, text);
  return text;
}

// Untailored characters of a collator opened from an image are looked up here.
const UCollator* RootCollator() {
  // Kept for the life of the process, because collators opened from an image go on using it as
  // their base. A failed open is remembered too and is not tried again.
  static UCollator* const root = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* opened = ucol_open("", &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return root;
}

std::string RootVersion() {
  UVersionInfo version{};
  if (const UCollator* root = RootCollator()) ucol_getVersion(root, version);
  return VersionText(version);
}

std::string IcuVersion() {
  UVersionInfo version;
  u_getVersion(version);
  return VersionText(version);
}

// The line breaks keep neighbouring parts apart, so "1" and "23" do not hash like "12" and "3".
// The rule's UTF-16 units are hashed on top of the text's hash.
uint64_t KeyOf(const char* locale, const char16_t* rule) {
  const std::string text = IcuVersion() + '\n' + RootVersion() + '\n' + locale + '\n';
  const std::u16string_view ruleText(rule);
  return HashBytes(ruleText.data(), ruleText.size() * sizeof(char16_t),
                   HashBytes(text.data(), text.size()));
}

int8_t Sign(UCollationResult result) { return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0; }

// The -1 lengths tell ICU that the strings end in a null. Strength and normalization change these
// signs, so build() must return a collator with the settings SetWordSortAttributes makes, or its
// saved signs may not match when the image is reopened.
void Probe(const UCollator* collator, int8_t* signs) {
  for (int i = 0; i < kProbeCount; ++i)
    signs[i] = Sign(ucol_strcoll(collator, reinterpret_cast<const UChar*>(kProbes[i].a), -1,
                                 reinterpret_cast<const UChar*>(kProbes[i].b), -1));
}

bool SetWordSortAttributes(UCollator* collator) {
  UErrorCode status = U_ZERO_ERROR;
  ucol_setStrength(collator, UCOL_IDENTICAL);
  ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  return U_SUCCESS(status);
}

// Anything but a regular file of a sane size reads as nothing: the collator
// is then built and the cache written anew over it.
std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::vector<uint8_t> bytes;
  ReadRegularFile(path, kMostImageBytes, &bytes);
  return bytes;
}

// The collator in the cache file, or none when anything about it is in doubt.
CachedCollator OpenFromImage(const std::string& path, uint64_t key) {
  CachedCollator result;
  std::vector<uint8_t> image = ReadWhole(path);
  Header header;
  // The size test must come before the copy of the header, which would read past a shorter file.
  // The root is needed as the base for ucol_openBinary.
  if (image.size() < sizeof header || RootCollator() == nullptr) return result;
  std::memcpy(&header, image.data(), sizeof header);
  const uint8_t* payload = image.data() + sizeof header;
  const size_t payloadBytes = image.size() - sizeof header;
  // The cheap tests come first, so a file cut short fails on its length and is not hashed.
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.key != key ||
      header.payloadBytes != payloadBytes || header.checksum != HashBytes(payload, payloadBytes))
    return result;

  UErrorCode status = U_ZERO_ERROR;
  UCollator* opened = ucol_openBinary(payload, static_cast<int32_t>(payloadBytes), RootCollator(), &status);
  if (U_FAILURE(status) || opened == nullptr) return result;
  int8_t signs[kProbeCount] = {};
  const bool settled = SetWordSortAttributes(opened);
  if (settled) Probe(opened, signs);
  if (!settled || std::memcmp(signs, header.probes, kProbeCount) != 0) {
    // result does not own the collator yet, so it is closed by hand, while image still holds the
    // bytes it reads.
    ucol_close(opened);
    return result;
  }
  result.collator = opened;
  // A move hands over the vector's buffer, so the address ICU holds stays valid. A copy would
  // leave the collator reading freed memory.
  result.image = std::move(image);
  result.source = CollatorSource::kCache;
  return result;
}

// write may take fewer bytes than asked: if 60 of 100 go out, the next turn sends the other 40.
bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Best effort: a cache that cannot be written only means the next start builds again.
void WriteImage(const std::string& path, uint64_t key, const UCollator* collator) {
  UErrorCode status = U_ZERO_ERROR;
  // Asks for the size with no buffer, so the overflow status is the expected answer here and not a
  // failure.
  const int32_t size = ucol_cloneBinary(collator, nullptr, 0, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR || size <= 0) return;
  std::vector<uint8_t> payload(static_cast<size_t>(size));
  // ICU functions do nothing when status already holds an error, so the overflow from the size
  // call must be cleared.
  status = U_ZERO_ERROR;
  ucol_cloneBinary(collator, payload.data(), size, &status);
  if (U_FAILURE(status)) return;

  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.key = key;
  header.payloadBytes = payload.size();
  header.checksum = HashBytes(payload.data(), payload.size());
  Probe(collator, header.probes);

  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // In the target's own folder, so that rename stays within one file system and replaces the old
  // file in one step. The unique name keeps two starting processes from writing into each other's
  // file.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return;
  const bool written = WriteAll(fd, &header, sizeof header) && WriteAll(fd, payload.data(), payload.size());
  // Closed before the results are tested together, so a failed write does not leak the descriptor.
  // An error reported at close also stops the rename.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

// Turns "de@collation=phonebook" into "de-collation-phonebook". Two locales may end up alike here;
// the key in the file name tells them apart.
std::string FileNamePart(std::string_view text) {
  std::string part;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    part += plain ? c : '-';
  }
  return part;
}
}  // namespace

// The member initializers have already run, so the assignment finds a null collator and closes
// nothing.
CachedCollator::CachedCollator(CachedCollator&& other) noexcept { *this = std::move(other); }

CachedCollator& CachedCollator::operator=(CachedCollator&& other) noexcept {
  if (this != &other) {
    // Must come before image is replaced, since the old collator may still read from the old
    // bytes.
    if (collator != nullptr) ucol_close(collator);
    collator = other.collator;
    image = std::move(other.image);
    source = other.source;
    other.collator = nullptr;
    other.image.clear();
    other.source = CollatorSource::kNone;
  }
  return *this;
}

CachedCollator::~CachedCollator() {
  if (collator != nullptr) ucol_close(collator);
}

std::string CollatorCacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/qelvo";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.cache/qelvo";
  return "";
}

std::string CollatorCachePath(const std::string& folder, const char* locale, const char16_t* rule) {
  // Sixteen hex digits and the terminator.
  char key[17];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(KeyOf(locale, rule)));
  return folder + "/collator-" + FileNamePart(IcuVersion()) + "-" +
         FileNamePart(*locale ? locale : "root") + "-" + key + ".bin";
}

CachedCollator OpenCachedCollator(const std::string& path, const char* locale,
                                  const char16_t* rule, UCollator* (*build)(const char* locale)) {
  // Computed again here and not taken from path, so a file saved under another key's name is
  // refused. locale and rule must describe what build() makes.
  const uint64_t key = KeyOf(locale, rule);
  if (!path.empty()) {
    CachedCollator cached = OpenFromImage(path, key);
    if (cached.collator != nullptr) return cached;
  }
  CachedCollator built;
  built.collator = build(locale);
  if (built.collator == nullptr) return built;
  built.source = CollatorSource::kBuilt;
  if (!path.empty()) WriteImage(path, key, built.collator);
  return built;
}
