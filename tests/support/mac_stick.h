// A stick filled as a Mac fills it, with decoys that only look like a Mac's
// files: the fixture of the tests of their removal, on FUSE and in the VM.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"

namespace qelvo::test {

// A Mac's AppleDouble file: the magic, version 2, the filler, then entries;
// the Finder writes 4,096 bytes.
inline std::string AppleDouble() {
  std::string bytes("\x00\x05\x16\x07\x00\x02\x00\x00Mac OS X        ", 24);
  bytes.resize(4096, '\0');
  return bytes;
}

// A Finder store: a big-endian 1, then "Bud1", then the buddy allocator.
inline std::string FinderStore() {
  std::string bytes("\x00\x00\x00\x01" "Bud1\x00\x00\x10\x00", 12);
  bytes.resize(6148, '\0');
  return bytes;
}

struct Planted {
  FillEntry entry;
  bool leftover;  // goes with command 130 (itself, or inside a root folder that goes)
};

// A tree filled as a Mac fills it, with decoys that only look like its files.
inline const std::vector<Planted> kStick = {
    {{"Music/"}, false},
    {{"Music/Album A/"}, false},
    {{"Music/Album A/01 Song.mp3", "ID3 first track"}, false},
    {{"Music/Album A/._01 Song.mp3", AppleDouble()}, true},
    {{"Music/Album A/02 Song.mp3", "ID3 second track"}, false},
    {{"Music/Album A/._02 Song.mp3", AppleDouble()}, true},
    {{"Music/Album A/.DS_Store", FinderStore()}, true},
    {{"Music/._Album A", AppleDouble()}, true},
    {{"Music/.DS_Store", FinderStore()}, true},
    {{"Music/._.DS_Store", AppleDouble()}, true},
    // Decoys: the user's own files and folders.
    {{"Music/._notes.txt", "my notes, not a Mac's"}, false},
    {{"Music/._short", std::string("\x00\x05\x16", 3)}, false},
    {{"Music/Album B/"}, false},
    {{"Music/Album B/.DS_Store/"}, false},
    {{"Music/Album B/.DS_Store/keep.txt", "kept"}, false},
    {{"Music/Album B/03 Song.mp3", "ID3 third track"}, false},
    {{"Music/Album C/"}, false},
    {{"Music/Album C/.DS_Store", std::string("\x00\x00\x00\x01" "Bud2", 8)}, false},
    {{"Music/.Trashes/"}, false},
    {{"Music/.Trashes/mine.mp3", "a user's folder of that name"}, false},
    {{"Music/.Trashes/._mine.mp3", AppleDouble()}, true},
    {{"._"}, false},
    // The root folders a Mac makes, with what they hold.
    {{".Trashes/"}, true},
    {{".Trashes/501/"}, true},
    {{".Trashes/501/old.mp3", "thrown away"}, true},
    {{".Trashes/501/.DS_Store", FinderStore()}, true},
    {{".fseventsd/"}, true},
    {{".fseventsd/fseventsd-uuid", "0F1E2D3C"}, true},
    {{".Spotlight-V100/"}, true},
    {{".Spotlight-V100/Store-V2/"}, true},
    {{".Spotlight-V100/Store-V2/store.db", std::string(3000, 's')}, true},
    {{".TemporaryItems/"}, true},
    {{".DS_Store", FinderStore()}, true},
    {{"top.mp3", "ID3 top"}, false},
};

// The marked entries: 8 files, 4 folders.
constexpr int kLeftoverFiles = 8;
constexpr int kLeftoverFolders = 4;

inline uint64_t LeftoverBytes() {
  uint64_t bytes = 0;
  for (const auto& p : kStick)
    if (p.leftover) bytes += p.entry.contents.size();
  return bytes;
}

// Files among the leftovers, those inside the root folders included.
inline int LeftoverFileCount() {
  int count = 0;
  for (const auto& p : kStick) count += p.leftover && p.entry.path.back() != '/';
  return count;
}

}  // namespace qelvo::test
