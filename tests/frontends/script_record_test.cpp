// Records as qelvo-script prints them: one line of whole fields whatever
// the texts hold.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontends/script/script_record.h"
#include "frontends/script/script_runner.h"

namespace {

TEST(ScriptRecord, FieldsJoinedByTabsWithLineFeedsTabsAndBackslashesEscaped) {
  struct Case {
    std::vector<std::string> fields;
    std::string record;
  };
  const Case cases[] = {
      {{"closed"}, "closed\n"},
      {{"node", "0", "/media/usb", "es"}, "node\t0\t/media/usb\tes\n"},
      {{"row", "3", "a\tb.mp3", "", "-"}, "row\t3\ta\\tb.mp3\t\t-\n"},
      {{"message", "warning", "first line\nsecond"}, "message\twarning\tfirst line\\nsecond\n"},
      {{"row", "0", "back\\slash", "1999", "s"}, "row\t0\tback\\\\slash\t1999\ts\n"},
      {{"node", "1", "\\n is not a line feed", "-"}, "node\t1\t\\\\n is not a line feed\t-\n"},
      {{"x", "\t\n\\"}, "x\t\\t\\n\\\\\n"},
      {{"status", "0", "日本語\r"}, "status\t0\t日本語\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatRecord(c.fields), c.record);
}

// A path with a tab and a backslash comes back in the program's own record.
TEST(ScriptRecord, ProgramPrintsAFolderNameWithATabAndABackslashEscaped) {
  std::istringstream input("select Disc\t1\\Side A\n");
  std::ostringstream output, errors;
  EXPECT_EQ(RunScript(input, output, errors), 0) << errors.str();
  EXPECT_EQ(output.str(), "error\tno such folder\tDisc\\t1\\\\Side A\n");
}

}  // namespace
