// Reads the entries of a FAT12/16/32 or exFAT directory in the order the
// medium stores them, from the volume's own bytes: for drivers whose listing
// is not that order. It only ever reads, through the callback it is given, so
// it runs as well over a block device as over an image file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Fills size bytes from offset on the volume; false when they cannot all be read.
using VolumeReader = std::function<bool(uint64_t offset, void* buffer, std::size_t size)>;

enum class RawFormat { Fat12, Fat16, Fat32, Exfat };

struct RawVolume {
  RawFormat format = RawFormat::Fat32;
  uint32_t bytesPerSector = 0;
  uint32_t clusterBytes = 0;
  uint64_t fatOffset = 0;       // bytes from the volume's start
  uint64_t dataOffset = 0;      // where cluster 2 starts
  uint64_t rootOffset = 0;      // FAT12/16: the fixed root region
  uint32_t rootBytes = 0;       // FAT12/16: its size
  uint32_t rootCluster = 0;     // FAT32, exFAT
  uint32_t clusterCount = 0;
};

struct RawEntry {
  std::string name;  // UTF-8, as Linux drivers show it
  bool folder = false;
};

// The geometry from the boot sector; false when it is not a FAT or exFAT volume
// this reader understands.
bool ReadRawVolume(const VolumeReader& read, RawVolume* volume);

// The entries of the folder reached from the root through the names in path
// (each component as listed, UTF-8; empty for the root), "." and ".." left
// out, deleted entries and the volume label skipped, in stored order. Short
// FAT names are decoded from code page 437. False when a component is not
// found or the directory cannot be read.
bool ReadRawDirectory(const VolumeReader& read, const RawVolume& volume, const std::vector<std::string>& path,
                      std::vector<RawEntry>* entries);
