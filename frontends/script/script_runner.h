// Runs the whole program headless, one script command a line.
#pragma once
#include <istream>
#include <ostream>
#include <string>

// Returns the exit status: 0 when the script ran to its end (or closed the
// window), 2 after a line that cannot be parsed (message on errors), 1 when
// output could not be written (message on errors; no line is run after the
// first record that could not be written).
int RunScript(std::istream& input, std::ostream& output, std::ostream& errors);

// The message for output that could not be written (errno code), UTF-8.
std::string OutputFailureText(int code);
