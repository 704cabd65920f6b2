// The records qelvo-script prints: the fields joined by tabs, a line feed
// at the end. A line feed, tab or backslash inside a field is written as
// \n, \t or \\, so that a record is always one line of whole fields.
#pragma once
#include <string>
#include <vector>

std::string FormatRecord(const std::vector<std::string>& fields);
