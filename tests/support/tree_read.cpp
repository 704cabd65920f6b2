/*
 * Reads a folder tree into sorted containers, so that two trees compare equal, and print alike,
 * whatever order the disk lists their entries in.
 */
#include "tests/support/tree_read.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace qelvo::test {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A stream that failed to open yields the end iterator at once, which gives the empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Contents ReadTree(const fs::path& root) {
  Contents c;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).string();
    if (e.is_directory()) {
      // Folders are kept apart from files so that an empty folder still counts in a comparison.
      c.folders.insert(rel);
    } else {
      c.files[rel] = ReadBytes(e.path());
    }
  }
  return c;
}

std::string Describe(const Contents& contents) {
  std::ostringstream out;
  for (const std::string& folder : contents.folders) out << folder << "/\n";
  for (const auto& [rel, bytes] : contents.files) out << rel << " (" << bytes.size() << " bytes)\n";
  return out.str();
}

}  // namespace qelvo::test
