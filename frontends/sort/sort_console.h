// How qelvo-sort answers the program: the questions (yes with --yes, else
// refused and the run stopped), the messages (to standard error), and what
// it has met so far. Every access holds uiMutex.
#pragma once
#include <cstdint>
#include <string>

struct SortConsole {
  bool answerYes = false;
  bool quiet = false;
  bool questionRefused = false;  // a question was answered no: the run stops
  bool failureTold = false;      // a warning or error was shown
  std::u16string lastQuestion;   // a question asked again and again (write again after a
  int32_t timesAsked = 0;        // read-back that keeps differing) is refused in the end
};

extern SortConsole sortConsole;

// qelvo-sort's widgets table installed: the window in memory with the
// console's answers. Before the first call.
void InstallSortWidgets();

// A line for the user: standard output (dropped with --quiet); to standard
// error when it tells of a failure.
void PrintLine(const std::string& line);
void PrintError(const std::string& text);
