// The INI text of the settings file, as QSettings writes and reads it.
#include "platform/ini_text.h"

#include <gtest/gtest.h>

namespace {

// A byte order mark, CRLF next to LF endings, and a comment must all be passed over without
// spoiling the keys that follow them.
TEST(IniText, ReadsWhatQSettingsWrites) {
  const std::string text =
      "\xEF\xBB\xBF[General]\r\n"
      "window=1\r\n"
      "\r\n"
      "; a comment\n"
      "[Sort]\n"
      "numbers=true\n"
      "placement = mixed \n"
      "prefixes=\"the |a \"\n"
      "skip=mcd|Live*\n"
      "quoted=\"say \\\"hi\\\"\\\\ \\t\"\n"
      "kana=\\x30c7\\x30a3\\x30b9\\x30af \n"
      "raw=ディスク\n"
      "[Broken\n"
      "no equals sign\n"
      "=no key\n";
  const IniValues values = ParseIni(text);
  // Keys under [General] carry no group prefix, while the others become "Sort/...". Unquoted
  // values lose their trailing space, quoted ones keep it. The whole map is compared, so the three
  // malformed lines at the end must add nothing.
  const IniValues expected = {
      {"window", "1"},
      {"Sort/numbers", "true"},
      {"Sort/placement", "mixed"},
      {"Sort/prefixes", "the |a "},
      {"Sort/skip", "mcd|Live*"},
      {"Sort/quoted", "say \"hi\"\\ \t"},
      {"Sort/kana", "ディスク"},
      {"Sort/raw", "ディスク"},
  };
  EXPECT_EQ(values, expected);
}

TEST(IniText, WritesGroupsAndQuotesWhatNeedsIt) {
  const IniValues values = {
      {"top", "x"},
      {"Sort/prefixes", "the |a "},
      {"Sort/skip", "mcd"},
      {"Sort/list", "a,b;c=d"},
      {"Sort/escaped", "back\\slash \"q\" line\nfeed"},
      {"Sort/empty", ""},
      {"Sort/kana", "ディスク"},
  };
  const std::string text = FormatIni(values);
  // Keys come out in sorted order, not as listed above. A trailing space or any of the characters
  // in "a,b;c=d" brings quotes; inner quotes and backslashes are only escaped.
  EXPECT_EQ(text,
            "[General]\n"
            "top=x\n"
            "\n"
            "[Sort]\n"
            "empty=\n"
            "escaped=back\\\\slash \\\"q\\\" line\\nfeed\n"
            "kana=ディスク\n"
            "list=\"a,b;c=d\"\n"
            "prefixes=\"the |a \"\n"
            "skip=mcd\n");
  EXPECT_EQ(ParseIni(text), values) << "what it writes reads back the same";
}

}  // namespace
