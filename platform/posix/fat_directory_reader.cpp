/*
 * Lists one folder of a FAT or exFAT volume from the raw bytes that the caller's read function
 * delivers. ReadRawVolume must succeed first: it turns the boot sector into the offsets and
 * cluster count that everything later relies on. ReadRawDirectory then starts at the root, loads a
 * directory whole, parses it into children, and repeats this with the child named by the next part
 * of the path. Numbers from the disk are checked before they become offsets or sizes, and a failed
 * read or check ends the walk with false.
 */
#include "platform/posix/fat_directory_reader.h"

#include <cstring>

namespace {

constexpr std::size_t kEntryBytes = 32;
// No directory worth reading is larger: FAT allows 65,536 entries, exFAT 256 MiB.
constexpr uint64_t kMostDirectoryBytes = 256ull * 1024 * 1024;

// Put together byte by byte as little-endian, so neither alignment nor the host's byte order
// matters: 34 12 gives 0x1234.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) { return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16); }
uint64_t U64(const unsigned char* p) { return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

// value - 1 flips the lowest set bit and those below it, so the AND is zero when there was a
// single bit: 512 & 511 is 0.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Utf8Of(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(code, &out);
  }
  return out;
}

// The upper half of code page 437, the OEM code page of short names.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

void AppendCp437(unsigned char byte, bool lower, std::string* out) {
  // High bytes leave before the lowercasing, which covers A to Z alone; 0x81 takes table entry 1,
  // U+00FC.
  if (byte >= 0x80) return AppendUtf8(kCp437High[byte - 0x80], out);
  if (lower && byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
  *out += static_cast<char>(byte);
}

// ----- the boot sector -----

bool ReadFatGeometry(const unsigned char* boot, RawVolume* volume) {
  // Example: 512-byte sectors, one per cluster, 1 reserved, 2 FATs of 9 sectors, 224 root entries
  // and 2880 sectors in all. The root takes 14 sectors, so 1 + 18 + 14 = 33 come before the data,
  // and 2847 clusters make it FAT12. The FAT starts at byte 512, the root at 9728 and the data at
  // 16896.
  const uint32_t bytesPerSector = U16(boot + 11);
  const uint32_t sectorsPerCluster = boot[13];
  const uint32_t reserved = U16(boot + 14);
  const uint32_t fats = boot[16];
  const uint32_t rootEntries = U16(boot + 17);
  // A zero in the 16-bit field means that the count is in the 32-bit one; the same goes for the
  // total below.
  const uint32_t fatSectors = U16(boot + 22) ? U16(boot + 22) : U32(boot + 36);
  const uint32_t totalSectors = U16(boot + 19) ? U16(boot + 19) : U32(boot + 32);
  if (boot[510] != 0x55 || boot[511] != 0xAA) return false;
  if (!IsPowerOfTwo(bytesPerSector) || bytesPerSector < 512 || bytesPerSector > 4096) return false;
  if (!IsPowerOfTwo(sectorsPerCluster) || reserved == 0 || fats == 0 || fatSectors == 0) return false;
  const uint32_t rootSectors = (rootEntries * kEntryBytes + bytesPerSector - 1) / bytesPerSector;
  const uint64_t metaSectors = reserved + uint64_t(fats) * fatSectors + rootSectors;
  // Without this test the unsigned subtraction below would wrap to a huge cluster count.
  if (totalSectors <= metaSectors) return false;
  const uint64_t clusters = (totalSectors - metaSectors) / sectorsPerCluster;
  // The cluster count alone decides the type: 4084 is still FAT12, 4085 is FAT16, and 65525 is
  // FAT32.
  volume->format = clusters < 4085 ? RawFormat::Fat12 : clusters < 65525 ? RawFormat::Fat16 : RawFormat::Fat32;
  // FAT32 keeps its root in a cluster chain and the others in a fixed area, so a root entry count
  // that disagrees with the type is refused.
  if ((volume->format == RawFormat::Fat32) != (rootEntries == 0)) return false;
  volume->bytesPerSector = bytesPerSector;
  volume->clusterBytes = bytesPerSector * sectorsPerCluster;
  volume->fatOffset = uint64_t(reserved) * bytesPerSector;
  volume->rootOffset = (reserved + uint64_t(fats) * fatSectors) * bytesPerSector;
  volume->rootBytes = rootEntries * kEntryBytes;
  volume->dataOffset = metaSectors * bytesPerSector;
  volume->clusterCount = static_cast<uint32_t>(clusters);
  volume->rootCluster = volume->format == RawFormat::Fat32 ? U32(boot + 44) : 0;
  return true;
}

bool ReadExfatGeometry(const unsigned char* boot, RawVolume* volume) {
  const uint32_t sectorShift = boot[108];
  const uint32_t clusterShift = boot[109];
  if (boot[510] != 0x55 || boot[511] != 0xAA) return false;
  // Checked before the shifts below: sectors are 512 to 4096 bytes, and a sum of 25 limits a
  // cluster to 32 MiB.
  if (sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25) return false;
  volume->format = RawFormat::Exfat;
  volume->bytesPerSector = 1u << sectorShift;
  volume->clusterBytes = 1u << (sectorShift + clusterShift);
  volume->fatOffset = uint64_t(U32(boot + 80)) << sectorShift;
  volume->dataOffset = uint64_t(U32(boot + 88)) << sectorShift;
  volume->clusterCount = U32(boot + 92);
  volume->rootCluster = U32(boot + 96);
  return volume->fatOffset != 0 && volume->dataOffset != 0;
}

// ----- clusters -----

bool ValidCluster(const RawVolume& volume, uint32_t cluster) {
  return cluster >= 2 && cluster - 2 < volume.clusterCount;
}

// The cluster after cluster in its chain; 0 at the end of the chain, false when the FAT cannot be read.
bool NextCluster(const VolumeReader& read, const RawVolume& volume, uint32_t cluster, uint32_t* next) {
  unsigned char bytes[4] = {};
  switch (volume.format) {
    case RawFormat::Fat12: {
      // Entries are 12 bits, so two of them share three bytes. Cluster 2 is read at offset 3 and
      // takes the low 12 bits; cluster 3 is read at offset 4 and takes the high 12.
      if (!read(volume.fatOffset + cluster + cluster / 2, bytes, 2)) return false;
      const uint32_t pair = U16(bytes);
      const uint32_t value = cluster & 1 ? pair >> 4 : pair & 0xFFF;
      *next = value >= 0xFF8 ? 0 : value;
      break;
    }
    case RawFormat::Fat16: {
      if (!read(volume.fatOffset + uint64_t(cluster) * 2, bytes, 2)) return false;
      const uint32_t value = U16(bytes);
      *next = value >= 0xFFF8 ? 0 : value;
      break;
    }
    case RawFormat::Fat32:
    case RawFormat::Exfat: {
      if (!read(volume.fatOffset + uint64_t(cluster) * 4, bytes, 4)) return false;
      // The top four bits of a FAT32 entry are not part of the cluster number and may be set, so
      // they are masked off before the comparison with the end mark.
      const uint32_t value = volume.format == RawFormat::Fat32 ? U32(bytes) & 0x0FFFFFFF : U32(bytes);
      const uint32_t end = volume.format == RawFormat::Fat32 ? 0x0FFFFFF8 : 0xFFFFFFF8;
      *next = value >= end ? 0 : value;
      break;
    }
  }
  return *next == 0 || ValidCluster(volume, *next);
}

uint64_t ClusterOffset(const RawVolume& volume, uint32_t cluster) {
  // Cluster 2 sits at dataOffset itself. The product is made in 64 bits, since it passes 32 bits
  // once the data area exceeds 4 GiB.
  return volume.dataOffset + uint64_t(cluster - 2) * volume.clusterBytes;
}

bool AppendCluster(const VolumeReader& read, const RawVolume& volume, uint32_t cluster, std::string* bytes) {
  // Tested before the resize, so a damaged chain cannot push the buffer past the limit.
  if (!ValidCluster(volume, cluster) || bytes->size() + volume.clusterBytes > kMostDirectoryBytes) return false;
  const std::size_t at = bytes->size();
  bytes->resize(at + volume.clusterBytes);
  return read(ClusterOffset(volume, cluster), bytes->data() + at, volume.clusterBytes);
}

// The clusters of a chain, at most limit bytes of them (limit 0: the whole chain).
bool ReadChain(const VolumeReader& read, const RawVolume& volume, uint32_t first, uint64_t limit, std::string* bytes) {
  uint32_t cluster = first;
  for (uint32_t steps = 0; cluster != 0; ++steps) {
    // A chain without repeats has at most clusterCount members, so a longer one must have come
    // back to a cluster.
    if (steps > volume.clusterCount) return false;  // a loop in the FAT
    if (limit != 0 && bytes->size() >= limit) break;
    if (!AppendCluster(read, volume, cluster, bytes)) return false;
    if (!NextCluster(read, volume, cluster, &cluster)) return false;
  }
  // The chain ended before the length its entry claims.
  if (limit != 0 && bytes->size() < limit) return false;
  if (limit != 0) bytes->resize(limit);
  return true;
}

// For a folder whose clusters follow one another, so the FAT is not consulted. With 100 clusters
// and first at 101, the last one, a length needing two gives 99 + 2 > 100 and is refused.
bool ReadContiguous(const VolumeReader& read, const RawVolume& volume, uint32_t first, uint64_t length,
                    std::string* bytes) {
  const uint64_t clusters = (length + volume.clusterBytes - 1) / volume.clusterBytes;
  // The length test stands first because the rounding above can wrap for a huge length.
  if (length > kMostDirectoryBytes || !ValidCluster(volume, first) || first - 2 + clusters > volume.clusterCount)
    return false;
  bytes->resize(length);
  return length == 0 || read(ClusterOffset(volume, first), bytes->data(), length);
}

// ----- FAT directories -----

struct FatChild {
  RawEntry entry;
  uint32_t firstCluster = 0;
};

// Rotates the sum right by one bit and adds the next of the 11 raw bytes, padding included. After
// 0x41 the sum is 0x41; a following 0x42 makes it 0x80 + 0x20 + 0x42 = 0xE2.
uint8_t ShortNameChecksum(const unsigned char* shortName) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + shortName[i]);
  return sum;
}

// Byte 12 holds separate lowercase flags for base and extension: "README  TXT" with both set
// becomes "readme.txt". The dot is not stored, so it is added when an extension is left after
// trimming.
std::string ShortName(const unsigned char* slot) {
  const bool lowerBase = slot[12] & 0x08;
  const bool lowerExtension = slot[12] & 0x10;
  int baseEnd = 8, extensionEnd = 11;
  while (baseEnd > 0 && slot[baseEnd - 1] == ' ') --baseEnd;
  while (extensionEnd > 8 && slot[extensionEnd - 1] == ' ') --extensionEnd;
  std::string name;
  // A first byte of 0xE5 would mark the slot deleted, so a name that begins with it is stored with
  // 0x05.
  for (int i = 0; i < baseEnd; ++i) AppendCp437(i == 0 && slot[0] == 0x05 ? 0xE5 : slot[i], lowerBase, &name);
  if (extensionEnd > 8) name += '.';
  for (int i = 8; i < extensionEnd; ++i) AppendCp437(slot[i], lowerExtension, &name);
  return name;
}

// The long name being gathered from the LFN slots in front of a short entry.
struct LongName {
  char16_t units[20 * 13] = {};
  int expected = 0;  // the next ordinal due; 0: none pending
  int count = 0;
  uint8_t checksum = 0;

  void Reset() { expected = 0; }
  void Take(const unsigned char* slot) {
    const int ordinal = slot[0] & 0x1F;
    if (slot[0] & 0x40) {
      count = ordinal;
      expected = ordinal;
      checksum = slot[13];
    }
    // The mask lets ordinals up to 31 through, so the bound must hold before units is written.
    // Zero needs its own test, as it would equal expected when nothing is pending. After a Reset,
    // further slots are dropped until one with 0x40 starts anew.
    if (ordinal == 0 || ordinal > 20 || ordinal != expected || slot[13] != checksum) return Reset();
    static constexpr int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    // Ordinal 2 fills units 13 to 25. The offsets jump because the characters are split around
    // other fields, among them the attributes at 11 and the checksum at 13.
    for (int i = 0; i < 13; ++i) units[(ordinal - 1) * 13 + i] = static_cast<char16_t>(U16(slot + kOffsets[i]));
    --expected;
    if (expected == 0) expected = -1;  // complete: the short entry must follow now
  }
  // The long name for the short entry slot, or empty when none belongs to it.
  std::u16string For(const unsigned char* slot) const {
    // The checksum ties the long name to this short entry; after the short entry alone was
    // replaced, the leftover slots no longer match.
    if (expected != -1 || checksum != ShortNameChecksum(slot)) return {};
    std::u16string name;
    // A name that fills its last slot, such as one of 13 units, has no terminating zero, so count
    // must end the loop as well.
    for (int i = 0; i < count * 13 && units[i] != 0; ++i) name += units[i];
    return name;
  }
};

std::vector<FatChild> ParseFatDirectory(const std::string& bytes) {
  std::vector<FatChild> children;
  LongName longName;
  for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
    const auto* slot = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    // A zero first byte marks the end of the directory; what follows is unused.
    if (slot[0] == 0x00) break;
    const uint8_t attributes = slot[11];
    if (slot[0] == 0xE5) {
      longName.Reset();
      continue;
    }
    // Must come before the label test, since the long-name mark 0x0F contains the label bit 0x08.
    if ((attributes & 0x3F) == 0x0F) {
      longName.Take(slot);
      continue;
    }
    const std::u16string name = longName.For(slot);
    // Cleared after its one use, and before the skips below, so the name cannot pass to a later
    // entry.
    longName.Reset();
    if (attributes & 0x08) continue;  // the volume label
    // The links to the folder itself and its parent, told by the padding after the dots.
    if (slot[0] == '.' && (slot[1] == ' ' || (slot[1] == '.' && slot[2] == ' '))) continue;
    FatChild child;
    child.entry.name = name.empty() ? ShortName(slot) : Utf8Of(name);
    child.entry.folder = attributes & 0x10;
    child.firstCluster = (static_cast<uint32_t>(U16(slot + 20)) << 16) | U16(slot + 26);
    children.push_back(std::move(child));
  }
  return children;
}

bool ReadFatDirectoryBytes(const VolumeReader& read, const RawVolume& volume, uint32_t firstCluster,
                           std::string* bytes) {
  if (firstCluster == 0 && volume.format != RawFormat::Fat32) {
    bytes->resize(volume.rootBytes);
    return read(volume.rootOffset, bytes->data(), volume.rootBytes);
  }
  // On FAT12 and FAT16 the upper half of the number, which the parser takes from bytes 20 and 21,
  // is not part of the cluster.
  if (volume.format != RawFormat::Fat32) firstCluster &= 0xFFFF;
  // FAT folders record no size, so the chain is read to its end. The FAT32 root is an ordinary
  // chain.
  return ReadChain(read, volume, firstCluster == 0 ? volume.rootCluster : firstCluster, 0, bytes);
}

// ----- exFAT directories -----

struct ExfatChild {
  RawEntry entry;
  uint32_t firstCluster = 0;
  uint64_t length = 0;
  bool contiguous = false;
};

// A child is a set of slots: a 0x85 file entry, a 0xC0 stream entry with cluster and length, then
// 0xC1 entries with 15 name units apiece. A 20-unit name takes all 15 from the first and 5 from
// the second.
std::vector<ExfatChild> ParseExfatDirectory(const std::string& bytes) {
  std::vector<ExfatChild> children;
  const std::size_t slots = bytes.size() / kEntryBytes;
  for (std::size_t i = 0; i < slots; ++i) {
    const auto* slot = reinterpret_cast<const unsigned char*>(bytes.data() + i * kEntryBytes);
    if (slot[0] == 0x00) break;
    if (slot[0] != 0x85) continue;  // not an in-use file entry: bitmap, up-case table, label, deleted
    const std::size_t secondaries = slot[1];
    // A set needs the stream and at least one name slot, and must end inside the buffer, or the
    // reads below would leave it. With 10 slots and i at 7, two secondaries fit and three do not.
    if (secondaries < 2 || i + secondaries >= slots) continue;
    const auto* stream = slot + kEntryBytes;
    if (stream[0] != 0xC0) continue;
    ExfatChild child;
    child.entry.folder = U16(slot + 4) & 0x10;
    child.contiguous = stream[1] & 0x02;
    child.firstCluster = U32(stream + 20);
    child.length = U64(stream + 24);
    const std::size_t nameLength = stream[3];
    std::u16string name;
    bool whole = true;
    for (std::size_t k = 2; k <= secondaries; ++k) {
      const auto* part = slot + k * kEntryBytes;
      if (!(part[0] & 0x80)) whole = false;  // a set with a deleted member is not an entry
      if (part[0] != 0xC1) continue;
      for (int u = 0; u < 15 && name.size() < nameLength; ++u) name += static_cast<char16_t>(U16(part + 2 + 2 * u));
    }
    // Done before the set is judged, so the members of a refused set are passed over too.
    i += secondaries;
    if (!whole || name.size() != nameLength || nameLength == 0) continue;
    child.entry.name = Utf8Of(name);
    children.push_back(std::move(child));
  }
  return children;
}

// ----- walking the path -----

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The folder of that name; a path typed in another case than the disk's (the
// drivers look names up ignoring case) finds it when only one folder matches.
template <typename Child>
const Child* FindChild(const std::vector<Child>& children, const std::string& name) {
  const Child* alike = nullptr;
  int alikeCount = 0;
  for (const Child& child : children) {
    if (!child.entry.folder) continue;
    // An exact match wins even after similar names were seen. With "Photos" and "PHOTOS" on the
    // disk, "photos" finds neither. The pointer returned leads into children, which must outlive
    // it.
    if (child.entry.name == name) return &child;
    if (SameIgnoringAsciiCase(child.entry.name, name)) alike = &child, ++alikeCount;
  }
  return alikeCount == 1 ? alike : nullptr;
}

template <typename Child>
void TakeEntries(const std::vector<Child>& children, std::vector<RawEntry>* entries) {
  entries->clear();
  for (const Child& child : children) entries->push_back(child.entry);
}

// Reads one directory more than path has parts: for {"a", "b"} the root, a and b. entries is
// written just at the end, so a failure leaves it as it was.
bool ReadFat(const VolumeReader& read, const RawVolume& volume, const std::vector<std::string>& path,
             std::vector<RawEntry>* entries) {
  uint32_t cluster = 0;  // the root
  for (std::size_t depth = 0;; ++depth) {
    std::string bytes;
    if (!ReadFatDirectoryBytes(read, volume, cluster, &bytes)) return false;
    const std::vector<FatChild> children = ParseFatDirectory(bytes);
    if (depth == path.size()) return TakeEntries(children, entries), true;
    const FatChild* next = FindChild(children, path[depth]);
    // Cluster 0 would make ReadFatDirectoryBytes return the root again.
    if (!next || next->firstCluster == 0) return false;
    cluster = next->firstCluster;
  }
}

bool ReadExfat(const VolumeReader& read, const RawVolume& volume, const std::vector<std::string>& path,
               std::vector<RawEntry>* entries) {
  std::string bytes;
  if (!ReadChain(read, volume, volume.rootCluster, 0, &bytes)) return false;
  for (std::size_t depth = 0;; ++depth) {
    const std::vector<ExfatChild> children = ParseExfatDirectory(bytes);
    if (depth == path.size()) return TakeEntries(children, entries), true;
    const ExfatChild* next = FindChild(children, path[depth]);
    if (!next) return false;
    // ReadChain appends and measures its limit by the size, so the parent's bytes must go first.
    bytes.clear();
    // bytes stays empty, so the next turn lists nothing, or fails if the path goes deeper. It also
    // keeps a zero length from reaching ReadChain, where it would mean the whole chain.
    if (next->length == 0) continue;  // a folder without a cluster holds nothing
    const bool read_ = next->contiguous ? ReadContiguous(read, volume, next->firstCluster, next->length, &bytes)
                                        : ReadChain(read, volume, next->firstCluster, next->length, &bytes);
    if (!read_) return false;
  }
}

}  // namespace

// When this returns false, volume may be partly filled and must not be used.
bool ReadRawVolume(const VolumeReader& read, RawVolume* volume) {
  unsigned char boot[512];
  if (!read(0, boot, sizeof boot)) return false;
  // Tested first because exFAT keeps its geometry in other fields than the ones ReadFatGeometry
  // reads.
  if (std::memcmp(boot + 3, "EXFAT   ", 8) == 0) return ReadExfatGeometry(boot, volume);
  return ReadFatGeometry(boot, volume);
}

// An empty path lists the root.
bool ReadRawDirectory(const VolumeReader& read, const RawVolume& volume, const std::vector<std::string>& path,
                      std::vector<RawEntry>* entries) {
  return volume.format == RawFormat::Exfat ? ReadExfat(read, volume, path, entries)
                                           : ReadFat(read, volume, path, entries);
}
