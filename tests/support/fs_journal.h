// A journal of the calls that reach the file services: installed over the
// services in use for as long as it lives.
#pragma once
#include <string>
#include <vector>

#include "platform/fs.h"

struct FsCall {
  std::string op, path, other;  // UTF-8 paths as the program passed them
  int result;
  int busy;  // the application's busy flag at the call
};

// Calls that change the disk (not enumeration, attribute look-ups or flushes).
bool IsChangingCall(const FsCall& call);

class FsJournal {
 public:
  FsJournal();
  ~FsJournal();
  FsJournal(const FsJournal&) = delete;
  FsJournal& operator=(const FsJournal&) = delete;
  std::vector<FsCall> Calls() const;
  void Clear();

 private:
  const FileServices* inner_;
};
