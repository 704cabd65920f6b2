// What a folder on disk holds, read back for a test to compare.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace qelvo::test {

struct Contents {
  std::map<std::string, std::string> files;  // relative path -> bytes
  std::set<std::string> folders;             // relative paths
  bool operator==(const Contents&) const = default;
};

// The whole file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& file);

// Every folder and file below root, by path relative to it (root must exist).
Contents ReadTree(const std::filesystem::path& root);

// One line a folder ("a/"), then one a file with its size ("a/b (3 bytes)").
std::string Describe(const Contents& contents);

}  // namespace qelvo::test
