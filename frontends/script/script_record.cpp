/*
 * Joins the fields into one line, escaping the backslash as well as the separators, so that an
 * escaped line feed can be told from a field holding a backslash and an n.
 */
#include "frontends/script/script_record.h"

namespace {
void AppendEscaped(std::string& record, const std::string& field) {
  for (char c : field) {
    switch (c) {
      case '\n': record += "\\n"; break;
      case '\t': record += "\\t"; break;
      case '\\': record += "\\\\"; break;
      default: record += c; break;
    }
  }
}
}  // namespace

std::string FormatRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += '\t';
    AppendEscaped(record, fields[i]);
  }
  record += '\n';
  return record;
}
