// The drive qelvo-sort's tests sort, and what each choice of --by and the
// options makes of it: shared by the tests on the FUSE drivers and on the
// kernel's own drivers. Names are ASCII (fusefat writes nothing else).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/id3_bytes.h"

namespace qelvo::test::sortcli {

using Names = std::vector<std::string>;

inline std::string Mp3(const std::string& year, const std::string& track = "") {
  using id3::operator+;
  id3::Bytes body = id3::Frame(3, "TYER", id3::Ansi(year));
  if (!track.empty()) body = body + id3::Frame(3, "TRCK", id3::Ansi(track));
  const id3::Bytes tag = id3::Tag(3, 0, body);
  return std::string(tag.begin(), tag.end()) + std::string(300, '\x55');
}

// In the order they are made: that order is the drive's before any sort.
// Beta's files carry track numbers (c 1, b 2, a 3) and a playlist (b, c, a).
inline std::vector<FillEntry> Entries() {
  return {
      {"z.txt", "z"},
      {"The Band/"},
      {"The Band/10 Song.mp3", Mp3("1999")},
      {"The Band/2 Song.mp3", Mp3("1999")},
      {"The Band/1 Song.mp3", Mp3("1999")},
      {"a.txt", "a"},
      {"Beta/"},
      {"Beta/c.mp3", Mp3("1980", "1")},
      {"Beta/list.m3u", "b.mp3\r\n#c\r\nc.mp3\r\na.mp3\r\n"},
      {"Beta/a.mp3", Mp3("1980", "3")},
      {"Beta/b.mp3", Mp3("1980", "2")},
      {"mcd/"},
      {"mcd/y.mp3", Mp3("2005")},
      {"mcd/x.mp3", Mp3("2005")},
  };
}

// The modification times the sort by time sees in Beta (seconds since 1970,
// even: FAT keeps two-second steps): c, list, b, a.
inline std::map<std::string, long> BetaTimes() {
  return {{"c.mp3", 1000000000}, {"list.m3u", 1000000100}, {"b.mp3", 1000000200}, {"a.mp3", 1000000300}};
}

inline DiskOrder Initial() {
  return {{"/", {"z.txt", "The Band", "a.txt", "Beta", "mcd"}},
          {"/The Band/", {"10 Song.mp3", "2 Song.mp3", "1 Song.mp3"}},
          {"/Beta/", {"c.mp3", "list.m3u", "a.mp3", "b.mp3"}},
          {"/mcd/", {"y.mp3", "x.mp3"}}};
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  DiskOrder expected;  // the folders whose order is known
  bool othersAsBefore;  // every folder not in expected keeps its order
};

inline std::vector<Case> Cases() {
  const Names rootByName = {"a.txt", "z.txt", "The Band", "Beta", "mcd"};
  const Names byText = {"1 Song.mp3", "10 Song.mp3", "2 Song.mp3"};
  const Names byValue = {"1 Song.mp3", "2 Song.mp3", "10 Song.mp3"};
  const Names betaByName = {"a.mp3", "b.mp3", "c.mp3", "list.m3u"};
  const Names mcdAsBefore = {"y.mp3", "x.mp3"};
  return {
      {"name", {}, {{"/", rootByName}, {"/The Band/", byText}, {"/Beta/", betaByName}, {"/mcd/", mcdAsBefore}}, true},
      {"name_numbers", {"--by", "name", "--numbers"},
       {{"/The Band/", byValue}, {"/", rootByName}, {"/Beta/", betaByName}, {"/mcd/", mcdAsBefore}}, true},
      {"name_reverse", {"--reverse"}, {{"/The Band/", {"2 Song.mp3", "10 Song.mp3", "1 Song.mp3"}},
                                       {"/Beta/", {"list.m3u", "c.mp3", "b.mp3", "a.mp3"}}, {"/mcd/", mcdAsBefore}}, false},
      {"name_folders_first", {"--placement", "folders"}, {{"/", {"The Band", "Beta", "mcd", "a.txt", "z.txt"}}}, false},
      {"name_own_prefix", {"--prefix", "x "}, {{"/", {"a.txt", "z.txt", "Beta", "mcd", "The Band"}}}, false},
      {"name_skip", {"--skip", "Beta", "--skip", "nothing*"},
       {{"/", rootByName}, {"/The Band/", byText}, {"/Beta/", {"c.mp3", "list.m3u", "a.mp3", "b.mp3"}},
        {"/mcd/", {"x.mp3", "y.mp3"}}}, true},
      {"name_only", {"--only", "Beta"}, {{"/Beta/", betaByName}}, true},
      {"year", {"--by", "year"}, {{"/", {"z.txt", "a.txt", "Beta", "The Band", "mcd"}}, {"/mcd/", mcdAsBefore}}, false},
      {"both", {"--by", "both", "--numbers"},
       {{"/", {"a.txt", "z.txt", "Beta", "The Band", "mcd"}}, {"/The Band/", byValue}, {"/Beta/", betaByName}}, true},
      {"track", {"--by", "track"}, {{"/Beta/", {"c.mp3", "b.mp3", "a.mp3", "list.m3u"}}}, false},
      {"time", {"--by", "time", "--only", "Beta"}, {{"/Beta/", {"c.mp3", "list.m3u", "b.mp3", "a.mp3"}}}, true},
      {"playlist", {"--by", "playlist"}, {{"/Beta/", {"b.mp3", "c.mp3", "a.mp3", "list.m3u"}}}, true},
  };
}

// Every folder of got holds what Initial holds (any order) and the
// folders the case knows are in its order; the failures as text.
inline std::string Mismatches(const Case& c, const DiskOrder& got) {
  std::string faults;
  for (const auto& [folder, names] : Initial()) {
    const auto found = got.find(folder);
    if (found == got.end()) {
      faults += folder + " is missing\n";
      continue;
    }
    Names sortedGot = found->second, sortedNames = names;
    std::sort(sortedGot.begin(), sortedGot.end());
    std::sort(sortedNames.begin(), sortedNames.end());
    if (sortedGot != sortedNames) faults += folder + " holds other names\n";
    const auto known = c.expected.find(folder);
    const Names* want = known != c.expected.end() ? &known->second : c.othersAsBefore ? &names : nullptr;
    if (want != nullptr && found->second != *want) {
      faults += folder + ":";
      for (const std::string& name : found->second) faults += " [" + name + "]";
      faults += "\n";
    }
  }
  return faults;
}

}  // namespace qelvo::test::sortcli
