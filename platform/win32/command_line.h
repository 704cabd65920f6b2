// The command line that CreateProcessW takes, made from an argument vector.
#pragma once
#include <cstdint>
#include <string>

// Joins the arguments with blanks. An argument that holds a blank or a tab,
// or is empty, goes in double quotes, written so that the C runtime's and
// CommandLineToArgvW's parsing give it back unchanged: a double quote in it
// is escaped, and so are the backslashes before one and before the closing
// quote.
std::u16string BuildCommandLine(const char16_t* const* arguments, int32_t count);
