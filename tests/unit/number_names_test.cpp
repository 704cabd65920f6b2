// The numbering's names, its plan over hand-made tables and its journal's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/entry_table.h"
#include "ops/number_files.h"
#include "ops/number_names.h"
#include "ops/player_profiles.h"
#include "tests/support/table_check.h"

namespace {

// Each row is read twice: WithoutNumberPrefix alone, then NumberedName, which strips the old
// prefix before adding its own, so "7. Intro.mp3" becomes "002 Intro.mp3" and not "002 7.
// Intro.mp3". When the number is the whole stem, as in "001.mp3", stripping leaves it alone, since
// no name would remain, while numbering replaces it and gives "002.mp3".
TEST(NumberNames, PrefixesComeOffAndGoOn) {
  const struct {
    std::u16string name, without, numbered;  // numbered as 2 of 3 digits
  } cases[] = {
      {u"Intro.mp3", u"Intro.mp3", u"002 Intro.mp3"},
      {u"01 Intro.mp3", u"Intro.mp3", u"002 Intro.mp3"},
      {u"03 - Intro.mp3", u"Intro.mp3", u"002 Intro.mp3"},
      {u"7. Intro.mp3", u"Intro.mp3", u"002 Intro.mp3"},
      {u"007_Intro.mp3", u"Intro.mp3", u"002 Intro.mp3"},
      {u"12-Intro.mp3", u"Intro.mp3", u"002 Intro.mp3"},
      {u"001　曲.mp3", u"曲.mp3", u"002 曲.mp3"},  // an ideographic space
      {u"曲.mp3", u"曲.mp3", u"002 曲.mp3"},
      {u"001.mp3", u"001.mp3", u"002.mp3"},
      {u"1999 Live.mp3", u"1999 Live.mp3", u"002 1999 Live.mp3"},
      {u"2Pac.mp3", u"2Pac.mp3", u"002 2Pac.mp3"},
      {u"01", u"01", u"002"},
      {u"01 ", u"01 ", u"002 01 "},
      {u"1.5 Mix.mp3", u"1.5 Mix.mp3", u"002 1.5 Mix.mp3"},
  };
  for (const auto& c : cases) {
    // The narrowing cuts each UTF-16 unit to a char, so 曲 comes out garbled; that is harmless in a
    // label.
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(WithoutNumberPrefix(c.name), c.without);
    EXPECT_EQ(NumberedName(c.name, 2, 3), c.numbered);
  }
  // The digit count is a minimum width: 1000 keeps its four digits where three were asked for.
  EXPECT_EQ(NumberedName(u"a.mp3", 1000, 3), u"1000 a.mp3") << "wider when it must be";
  EXPECT_EQ(NumberedName(u"Album", 4, 2), u"04 Album");
}

// Joins folder and new name with "|", which shows the order of the plan as well. The root's folder
// is empty, so its entries begin with the bar.
std::vector<std::u16string> NewNames(const NumberPlan& plan) {
  std::vector<std::u16string> names;
  for (const NumberRename& rename : plan.renames) names.push_back(rename.folder + u"|" + rename.newName);
  return names;
}

TEST(NumberNames, PlanOfAFolderAndOfTheWholeTree) {
  // Each row is a name, a folder flag and the row of its parent, counted from 0, with -1 for the
  // root. B is therefore row 2, Sub row 5 and "02 A" row 7.
  FillTable({{u"/r", 1, -1}, {u"x.mp3", 0, 0}, {u"B", 1, 0}, {u"b1.mp3", 0, 2}, {u"002 b2.mp3", 0, 2},
             {u"Sub", 1, 2}, {u"s.mp3", 0, 5}, {u"02 A", 1, 0}, {u"a.mp3", 0, 7}});
  const PlayerLimits index = LimitsOf({kPlayerIndex, 0, 0, 0});
  const NumberPlan folder = PlanNumbering(2, 0, 0, index);
  EXPECT_EQ(folder.problem, kPlanFine);
  EXPECT_EQ(NewNames(folder), (std::vector<std::u16string>{u"B|001 b1.mp3"})) << "002 b2.mp3 keeps its name";
  // Folder paths use the old names: b1.mp3 is listed under "B" although the same plan renames B to
  // "01 B". Sub gets no number of its own, but its file does.
  const NumberPlan tree = PlanNumbering(0, 1, 0, index);
  EXPECT_EQ(NewNames(tree), (std::vector<std::u16string>{u"|001 x.mp3", u"|01 B", u"B|001 b1.mp3",
                                                         u"B/Sub|001 s.mp3", u"02 A|001 a.mp3"}))
      << "02 A already starts with its number";
  // rfind with position 0 can match only at the start, so this is a prefix test.
  for (const NumberRename& rename : tree.renames) EXPECT_EQ(rename.tempName.rfind(u"Qelvo_n", 0), 0u);
  const NumberPlan removed = PlanNumbering(2, 0, 1, index);
  EXPECT_EQ(NewNames(removed), (std::vector<std::u16string>{u"B|b2.mp3"}));

  // Taken off, "001 x.mp3" would be "x.mp3", which another file keeps.
  FillTable({{u"/r", 1, -1}, {u"001 x.mp3", 0, 0}, {u"X.MP3", 0, 0}});
  // The clash ignores case, X.MP3 against x.mp3, and problemName holds the wanted name, not the
  // one already there.
  const NumberPlan clash = PlanNumbering(0, 0, 1, index);
  EXPECT_EQ(clash.problem, kPlanNameExists);
  EXPECT_EQ(clash.problemName, u"x.mp3");
  // Two new names alike.
  FillTable({{u"/r", 1, -1}, {u"01 a.mp3", 0, 0}, {u"02 a.mp3", 0, 0}});
  EXPECT_EQ(PlanNumbering(0, 0, 1, index).problem, kPlanNameExists);
  // Names that trade places are no clash: they pass through temporary names.
  FillTable({{u"/r", 1, -1}, {u"002.mp3", 0, 0}, {u"001.mp3", 0, 0}});
  // Numbers follow the table's order, not the old names: "002.mp3" comes first and so takes
  // "001.mp3".
  const NumberPlan swap = PlanNumbering(0, 0, 0, index);
  EXPECT_EQ(swap.problem, kPlanFine);
  EXPECT_EQ(NewNames(swap), (std::vector<std::u16string>{u"|001.mp3", u"|002.mp3"}));
}

TEST(NumberJournalText, RoundTripAndWhatIsNotAJournal) {
  NumberJournal journal;
  journal.renames = {{0, u"F/曲", u"a.mp3", u"Qelvo_n0001.tmp", u"001 a.mp3"}, {1, u"", u"B", u"Qelvo_n0002.tmp", u"01 B"}};
  journal.phase = 3;
  const std::string text = FormatNumberJournal(journal);
  NumberJournal read;
  // -1 is neither answer, so the checks below also show that the parser sets the flag.
  int32_t truncated = -1;
  ASSERT_TRUE(ParseNumberJournal(text, &read, &truncated));
  EXPECT_EQ(read.phase, 3);
  ASSERT_EQ(read.renames.size(), 2u);
  EXPECT_EQ(read.renames[0].folder, u"F/曲");
  EXPECT_EQ(read.renames[1].group, 1);
  EXPECT_EQ(read.renames[1].newName, u"01 B");
  // Cut anywhere before its end line: truncated; past it, a whole journal.
  const size_t end = text.find("end\t");
  for (size_t cut : {size_t{0}, size_t{5}, size_t{20}, end, end + 3}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(ParseNumberJournal(text.substr(0, cut), &read, &truncated));
    EXPECT_EQ(truncated, 1);
  }
  EXPECT_FALSE(ParseNumberJournal("not ours\n", &read, &truncated));
  EXPECT_EQ(truncated, 0);
  // The end line is complete but counts 7 renames where there are two, so the text is refused as
  // wrong, not as cut short.
  EXPECT_FALSE(ParseNumberJournal(text.substr(0, end) + "end\t7\nphase\t0\n", &read, &truncated)) << "a wrong count";
  EXPECT_EQ(truncated, 0);
}

}  // namespace
