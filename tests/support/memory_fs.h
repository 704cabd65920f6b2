// A test double of the file-services port that keeps its drives in memory.
// Each folder keeps its entries in the order they were made and lists them
// in that order (a FAT drive as the save sees it): "." and ".." first, a new
// entry last, a removed one gone. Drives are the first folders below "/"
// ("/m", "/n"); paths use "/". Failures leave the reasons a real drive would
// (Exists, NotFound), with a text of their own.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace qelvo::test {

class MemoryDrives {
 public:
  // Installs these drives as fileServices, with the drives given as empty
  // folders; the services in use before come back when it ends.
  explicit MemoryDrives(const std::vector<std::string>& drives);
  ~MemoryDrives();
  MemoryDrives(const MemoryDrives&) = delete;
  MemoryDrives& operator=(const MemoryDrives&) = delete;

  // Makes what entries name below folder (UTF-8, "/"-separated, a folder
  // ending in "/"), in that order.
  void Fill(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries);
  // Everything below folder: relative path to bytes, a folder as "name/"
  // with no bytes, in the order a walk of the listings finds them.
  std::vector<std::pair<std::string, std::string>> Listing(const std::string& folder) const;
  bool Exists(const std::string& path) const;
  // From the next call on, every changing call fails with Gone without
  // changing anything (the program was cut off there).
  void CutAfterChanges(int changes);
  void Uncut();
  int Changes() const;  // changing calls that reached the drives
};

}  // namespace qelvo::test
