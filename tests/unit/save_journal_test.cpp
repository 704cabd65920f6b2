/*
 * Checks that a save journal survives being formatted and parsed again, and that text which is
 * cut, altered or foreign is refused with a reason. Sample builds one journal in memory,
 * FormatJournal turns it into text, and the tests hand that text to ParseJournal whole, shortened,
 * with a flipped bit or with a piece replaced. The checked part comes first and the phase lines
 * follow its check line, so cuts and damage on either side of that line are judged differently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ops/save_journal.h"

namespace {

// The entries pair ordinary values with awkward ones: a folder and a file below it, a name outside
// ASCII, an unpaired surrogate (0xDC80), a time below zero and an entry without attributes.
SaveJournal Sample() {
  SaveJournal journal;
  journal.mode = 1;
  journal.target = u"/media/stick";
  journal.work = u"/tmp/other/Qelvo_tmp";
  journal.location = u"/tmp/other";
  journal.phase = JournalPhase::OutDone;
  journal.entries = {
      {u"Album", true, false, {1700000000000000000, kAttributeArchive, 1, 0}},
      {u"Album/01 \u66f2.mp3", false, false, {1700000002000000000, kAttributeReadOnly | kAttributeArchive, 1, 0}},
      {u"Album/\xdc80 raw byte", false, true, {-5, 0, 0, 0}},
      {u"b.mp3", false, false, {0, kAttributeHidden, 1, 0}},
  };
  return journal;
}

void ExpectSame(const SaveJournal& a, const SaveJournal& b) {
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.target, b.target);
  EXPECT_EQ(a.work, b.work);
  EXPECT_EQ(a.location, b.location);
  EXPECT_EQ(a.phase, b.phase);
  // Fatal, because the loop below indexes b.entries by the size of a.entries.
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (size_t i = 0; i < a.entries.size(); ++i) {
    EXPECT_EQ(a.entries[i].path, b.entries[i].path) << i;
    EXPECT_EQ(a.entries[i].isFolder, b.entries[i].isFolder) << i;
    EXPECT_EQ(a.entries[i].existed, b.entries[i].existed) << i;
    EXPECT_EQ(a.entries[i].info.modified, b.entries[i].info.modified) << i;
    EXPECT_EQ(a.entries[i].info.attributes, b.entries[i].info.attributes) << i;
    EXPECT_EQ(a.entries[i].info.hasAttributes, b.entries[i].info.hasAttributes) << i;
  }
}

TEST(SaveJournal, ReadsBackWhatItWrote) {
  const SaveJournal written = Sample();
  SaveJournal read;
  JournalProblem problem;
  ASSERT_TRUE(ParseJournal(FormatJournal(written), &read, &problem));
  EXPECT_EQ(problem, JournalProblem::None);
  ExpectSame(read, written);
}

// A journal cut off anywhere is never taken for a whole one: before its
// checksum line ends it is truncated; inside a phase line, that phase was
// never recorded.
TEST(SaveJournal, ACutJournalIsTruncatedOrLosesOnlyItsLastPhase) {
  SaveJournal written = Sample();
  written.phase = JournalPhase::BackDone;
  const std::string text = FormatJournal(written);
  // Offset just past the newline that ends the check line: a prefix of this length holds the
  // complete checked part and no phase.
  const size_t checkEnd = text.find("\nphase ") + 1;
  for (size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(length);
    SaveJournal read;
    JournalProblem problem;
    const int32_t ok = ParseJournal(text.substr(0, length), &read, &problem);
    if (length < checkEnd) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(problem, JournalProblem::Truncated);
    } else {
      ASSERT_TRUE(ok);
      // Whole phase lines are counted by their newlines. A prefix that stops inside the first one
      // counts 0, so the phase must read back as 0.
      const size_t phases = std::count(text.begin() + checkEnd, text.begin() + length, '\n');
      EXPECT_EQ(static_cast<size_t>(read.phase), phases);
    }
  }
}

TEST(SaveJournal, AnyChangedByteOfTheEntriesIsFound) {
  const std::string text = FormatJournal(Sample());
  const size_t checkStart = text.find("check ");
  for (size_t at = 0; at < checkStart; ++at) {
    std::string damaged = text;
    // Flipping one bit guarantees a different byte: 'a' (0x61) becomes 'e' (0x65).
    damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
    SaveJournal read;
    JournalProblem problem;
    EXPECT_FALSE(ParseJournal(damaged, &read, &problem)) << at;
    EXPECT_NE(problem, JournalProblem::None) << at;
  }
}

TEST(SaveJournal, WhatIsNotAJournalOfOursIsNamed) {
  const std::string good = FormatJournal(Sample());
  struct Case {
    const char* label;
    std::string text;
    JournalProblem problem;
  };
  std::string badPhase = good;
  // Phase lines stand after the checksum, so their sequence has to give this away: 3 stands where
  // 1 is due.
  badPhase.replace(badPhase.find("phase 1"), 7, "phase 3");
  std::string escaping = good;
  escaping.replace(escaping.find(" b.mp3"), 6, " ../b3");
  const Case cases[] = {
      {"empty", "", JournalProblem::Truncated},
      {"cut in the first line", "Qelvo save j", JournalProblem::Truncated},
      {"another program's file", "[playlist]\nFile1=a.mp3\n", JournalProblem::Foreign},
      {"a later version", "Qelvo save journal 2\nmode 0\n", JournalProblem::Foreign},
      {"a phase out of turn", badPhase, JournalProblem::Damaged},
      {"a phase line that is not one", good + "phase x\n", JournalProblem::Damaged},
      // The checksum is right, but the path leaves the saved folder.
      {"a path out of the folder", escaping, JournalProblem::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SaveJournal read;
    // Starts as None, which no case expects, so a refusal that sets no reason fails the
    // comparison.
    JournalProblem problem = JournalProblem::None;
    EXPECT_FALSE(ParseJournal(c.text, &read, &problem));
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
