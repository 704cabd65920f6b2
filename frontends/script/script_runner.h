// Runs the whole program headless, one script command a line.
#pragma once
#include <istream>
#include <ostream>

// Returns the exit status: 0 when the script ran to its end (or closed the
// window), 2 after a line that cannot be parsed (message on errors).
int RunScript(std::istream& input, std::ostream& output, std::ostream& errors);
