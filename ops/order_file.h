// The order file: the whole table's order as text, and the table put back
// into the order such a file gives.
//
// UTF-8, lines ended by LF (a CR before it is dropped on reading):
//   # Qelvo order file 1
//   Album/
//   Album/01 Intro.mp3
//   ...
//   # end
// one path a line relative to the loaded root, '/' between the names, a
// folder's path ending in '/'. The last line says the file is whole.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

extern const char kOrderFileHeading[];
extern const char kOrderFileEnd[];

// The bytes of the file at path, up to kLargestOrderFile + 1 of them;
// 0 with the failure when it cannot be read.
constexpr uint32_t kLargestOrderFile = 64u << 20;
int32_t ReadFileBytes(const char16_t* path, std::string* bytes, FsFailure* failure);

// The file's text for the table as it stands.
std::string OrderFileText();

enum class OrderFileState { Read, NotAnOrderFile, Damaged };

// The paths a file's bytes hold, in order. NotAnOrderFile when the first
// line is not the heading (or the file is larger than kLargestOrderFile); Damaged (badLine: its number, 1 first) when the
// text is not UTF-8, a line holds a control character, an empty name, "."
// or "..", or starts with '/', or the end line is missing or not last.
OrderFileState ReadOrderFile(std::string_view bytes, std::vector<std::u16string>* paths, int32_t* badLine);

// Puts every folder's children in the order the paths name them (names
// compared with case ignored, as FAT does), the ones no path names after
// them in their present order; moves no entry to another folder. The paths
// that name nothing in the table go into unmatched, in file order. The
// entry at *keep (a selected folder) is followed to its new index.
void ApplyOrderPaths(const std::vector<std::u16string>& paths, std::vector<std::u16string>* unmatched,
                     int32_t* keep);
