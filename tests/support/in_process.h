// Runs a script through the script front end inside the test process, so
// that a test can put a double behind the file-services port first.
#pragma once
#include <string>
#include <vector>

struct InProcessRun {
  int status;
  std::vector<std::string> lines;  // standard output, one record a line
  std::string errors;
  // The records of a kind, each split at its tabs.
  std::vector<std::vector<std::string>> Records(const std::string& kind) const;
  std::string Text() const;  // everything printed, for failure messages
};

InProcessRun RunScriptInProcess(const std::string& script);
