/*
 * Feeds a script to RunScript through string streams and cuts the captured output into lines,
 * which Records then splits into tab-separated fields.
 */
#include "support/in_process.h"

#include <sstream>

#include "frontends/script/script_runner.h"

InProcessRun RunScriptInProcess(const std::string& script) {
  std::istringstream input(script);
  std::ostringstream output;
  std::ostringstream errors;
  InProcessRun run;
  run.status = RunScript(input, output, errors);
  run.errors = errors.str();
  std::istringstream lines(output.str());
  std::string line;
  while (std::getline(lines, line)) run.lines.push_back(line);
  return run;
}

std::vector<std::vector<std::string>> InProcessRun::Records(const std::string& kind) const {
  std::vector<std::vector<std::string>> records;
  for (const std::string& line : lines) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(field);
    // getline yields no field after a final tab, so the empty one is added here: "a\t" gives {"a",
    // ""}.
    if (line.size() && line.back() == '\t') fields.push_back("");
    // An empty line has no fields and is skipped before fields[0] is read.
    if (!fields.empty() && fields[0] == kind) records.push_back(fields);
  }
  return records;
}

std::string InProcessRun::Text() const {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text + errors;
}
