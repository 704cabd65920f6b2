// Test double behind the widgets port: wraps the table in use, writes one
// readable line per call with its arguments, in the order of the calls, and
// passes each call on. A call that returns something is written when it
// returns, with " -> " and what it returned; the others before they run.
// Tree items are named by their order of insertion ("t1" the first item the
// tree gave since it was last emptied, "null" for none); texts are quoted
// UTF-8; outputs and opaque pointers are left out. For example:
//   MenuSetEnabled 101 0
//   TreeInsert t1 "Disc 2" 3 -> t4
//   StatusSetText 0 "..."
#pragma once
#include <string>
#include <vector>

#include "app/widgets.h"

void InstallRecordingWidgets();  // wraps the current widgetServices; the record starts empty
void RemoveRecordingWidgets();   // restores what was wrapped
std::vector<std::string> RecordedCalls();
std::vector<std::string> RecordedCalls(const std::string& name);  // the lines of one function
void ClearRecordedCalls();

// Records for as long as it lives.
struct RecordingWidgets {
  RecordingWidgets() { InstallRecordingWidgets(); }
  ~RecordingWidgets() { RemoveRecordingWidgets(); }
  RecordingWidgets(const RecordingWidgets&) = delete;
  RecordingWidgets& operator=(const RecordingWidgets&) = delete;
};
