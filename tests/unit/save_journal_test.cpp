/*
 * Checks the text form of a save journal by writing one, reading it back and damaging it in
 * between. Most tests start from Sample(), turn it into text with FormatJournal or piece by piece
 * with OpenJournalText and ReadJournalText, and judge what ParseJournal makes of that text. The
 * last test goes on to WriteJournal and a drive in memory, where a failing entry source must leave
 * no file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ops/save_journal.h"
#include "support/memory_fs.h"

namespace {

// The entries cover edge values: a time of zero and one below zero, an entry without attributes, a
// name beyond ASCII, a lone surrogate and paths with spaces. Other tests depend on them: one
// searches for " b.mp3", one fails the entry at index 2, and one pins the exact bytes with their
// checksum, so a change here has to be carried there.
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
  // Unequal sizes leave this helper here, before the loop could index past the shorter list. The
  // calling test still goes on.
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
  // Left unset on purpose of the check below: a successful parse has to store None itself.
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
  // The offset just past the newline that ends the checksum line, so a prefix of exactly this
  // length is already a whole journal with no phase recorded.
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
      // A phase counts once its newline is there. At checkEnd + 7 the text ends in "phase 1"
      // without one, so phase 0 is expected; one byte more makes it 1.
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
    // Flipping one bit guarantees a different byte, and often a plausible one: '0' becomes '4' and
    // '1' becomes '5', which still read as digits.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
    SaveJournal read;
    JournalProblem problem;
    EXPECT_FALSE(ParseJournal(damaged, &read, &problem)) << at;
    // Which problem is reported may depend on where the byte stands, so the test asks just that
    // one is named.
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
  // Phase lines stand after the checksum line, so this edit leaves the summed entries alone and
  // tests the order of phases: 3 cannot come first.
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
    // Starting from None makes a refusal that stores no reason fail the comparison below.
    JournalProblem problem = JournalProblem::None;
    EXPECT_FALSE(ParseJournal(c.text, &read, &problem));
    EXPECT_EQ(problem, c.problem);
  }
}

// The bytes of a journal are those every earlier version wrote: a journal
// left by one is read by the next.
TEST(SaveJournal, ItsBytesAreTheFormatsOwn) {
  SaveJournal journal = Sample();
  // The leading zero digit shows that the number is written at its full width of 16 hex digits.
  journal.run = 0x0123456789abcdefull;
  // An entry line holds its kind, existed, time, attributes, hasAttributes and, last, the path,
  // which may contain spaces. The second entry's 33 is archive 32 plus read-only 1. The lone
  // surrogate U+DC80 goes out as the single byte 0x80, while U+66F2 becomes three bytes of UTF-8.
  EXPECT_EQ(FormatJournal(journal),
            "Qelvo save journal 1\n"
            "mode 1\n"
            "run 0123456789abcdef\n"
            "target /media/stick\n"
            "work /tmp/other/Qelvo_tmp\n"
            "location /tmp/other\n"
            "entries 4\n"
            "D 0 1700000000000000000 32 1 Album\n"
            "F 0 1700000002000000000 33 1 Album/01 \xe6\x9b\xb2.mp3\n"
            "F 1 -5 0 0 Album/\x80 raw byte\n"
            "F 0 0 2 1 b.mp3\n"
            "check 61a1559d\n"
            "phase 1\n");
}

// Entries read from a source, the text read in pieces of any size: the
// same text, its checksum taken across the pieces.
TEST(SaveJournal, ReadInPiecesItIsTheWholeText) {
  SaveJournal journal = Sample();
  journal.phase = JournalPhase::BackDone;
  // Far more than one formatted batch of entries.
  const SaveJournal sample = journal;
  for (int32_t k = 0; k < 5000; ++k) {
    // Taken from the copy, so the source stays the four sample entries while journal.entries
    // grows. For k = 45 it is entry 1, with "/xxxxx 5" added to its path. The changing lengths
    // move the line ends about, and since the paths recur after 40 steps, parsing must also accept
    // duplicates.
    JournalEntry entry = sample.entries[static_cast<size_t>(k) % sample.entries.size()];
    entry.path += u"/" + std::u16string(static_cast<size_t>(k % 40), u'x') + u" " + std::u16string(1, u'0' + k % 10);
    journal.entries.push_back(entry);
  }
  const std::string whole = FormatJournal(journal);
  SaveJournal read;
  JournalProblem problem;
  ASSERT_TRUE(ParseJournal(whole, &read, &problem));
  ExpectSame(read, journal);
  // From one byte at a time to 4 MiB, which is more than the whole text of 5004 entries.
  for (const uint32_t size : {1u, 3u, 64u, 65537u, 1u << 22}) {
    SCOPED_TRACE(size);
    // Reading uses the text up, so each size opens its own.
    JournalText text = OpenJournalText(journal, ListedEntries(journal));
    std::string pieces;
    std::string piece(size, '\0');
    for (uint32_t n; (n = ReadJournalText(&text, piece.data(), size)) > 0;) {
      // Checked before the append, which would otherwise read beyond the buffer.
      ASSERT_LE(n, size);
      pieces.append(piece.data(), n);
    }
    // Once at its end, the text keeps answering 0.
    EXPECT_EQ(ReadJournalText(&text, piece.data(), size), 0u);
    EXPECT_TRUE(pieces == whole);
  }
}

// An entry the source cannot tell fails the write, and no journal is left:
// one ending short of its checksum would be taken for a save cut off.
TEST(SaveJournal, AnEntryThatCannotBeReadFailsTheWrite) {
  qelvo::test::MemoryDrives drives({"/m"});
  const SaveJournal journal = Sample();
  // The source promises four entries but refuses the third. It reaches the journal through the
  // context pointer, so the journal must outlive its use.
  const JournalEntrySource failing{journal.entries.size(),
                                   [](const void* context, size_t k, JournalEntry* entry) -> int32_t {
                                     if (k == 2) return 0;
                                     *entry = static_cast<const SaveJournal*>(context)->entries[k];
                                     return 1;
                                   },
                                   &journal};
  JournalText text = OpenJournalText(journal, failing);
  char piece[4096];
  std::string read;
  for (uint32_t n; (n = ReadJournalText(&text, piece, sizeof piece)) > 0;) read.append(piece, n);
  // A read of 0 ends the loop both at the end of the text and on a failure; the failed flag tells
  // the two apart.
  EXPECT_TRUE(text.failed);
  EXPECT_EQ(read.find("check "), std::string::npos) << read;
  FsFailure failure{};
  EXPECT_EQ(WriteJournal(u"/m/Qelvo_tmp.journal", journal, failing, &failure), 0);
  EXPECT_EQ(failure.reason, FsError::PathTooLong);
  EXPECT_FALSE(drives.Exists("/m/Qelvo_tmp.journal"));
  // The same journal and path succeed with a source that tells its entries, so the refusal above
  // came from the source and left nothing in the way.
  EXPECT_EQ(WriteJournal(u"/m/Qelvo_tmp.journal", journal, ListedEntries(journal), &failure), 1);
  EXPECT_TRUE(drives.Exists("/m/Qelvo_tmp.journal"));
}

}  // namespace
