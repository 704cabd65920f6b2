/*
 * Turns a save's journal into text and back, and puts that text on disk so that a cut-off write
 * can be told from a whole one. Writing pulls the text through a JournalText piece by piece:
 * header, entries, a checksum over both, then one line for each phase reached. Reading takes the
 * whole file, splits it into lines and checks header, checksum, entries and phases in that order.
 * A later state is written to a second file beside the journal and then renamed over it. The
 * formatting and parsing halves share the line order and must change together.
 */
#include "ops/save_journal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "model/paths.h"
#include "ops/whole_file.h"
#include "platform/name_codec.h"

namespace {
// ParseJournal compares this whole line, so changing the number makes every journal written before
// the change Foreign.
constexpr std::string_view kFirstLine = "Qelvo save journal 1";
// A line an entry: millions of entries; the file is read whole into memory.
constexpr uint32_t kMaxJournalBytes = 1u << 30;
constexpr size_t kHeaderLines = 7;  // the first line, mode, run, target, work, location, entries

// CRC-32 (IEEE) of bytes following those crc was taken of; 0 to begin with.
uint32_t Crc32(uint32_t crc, std::string_view bytes) {
  // Built on the first call and kept. The polynomial is in its bit-reversed form, which is why the
  // shifts go right.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Undoes the inversion that ended the previous call, so that pieces chain: the value for "ab"
  // equals that for "b" started from the value for "a". FormatMore relies on this to get, piece by
  // piece, what ParseJournal computes in one go.
  crc ^= 0xFFFFFFFFu;
  for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string CheckLineOf(uint32_t crc) {
  char line[32];
  std::snprintf(line, sizeof line, "check %08x\n", static_cast<unsigned>(crc));
  return line;
}

std::string CheckLine(std::string_view body) { return CheckLineOf(Crc32(0, body)); }

// A folder that was not there before, with time 0 and attributes 16 recorded, gives "D 0 0 16 1 "
// and then its path. The path comes last because ParseEntry takes all that remains of the line,
// spaces included. One entry must stay one line; FindUnsavableEntry reports names that hold a line
// break.
void AppendEntry(std::string& out, const JournalEntry& entry) {
  char fields[96];
  std::snprintf(fields, sizeof fields, "%c %d %lld %u %d ", entry.isFolder ? 'D' : 'F', entry.existed ? 1 : 0,
                static_cast<long long>(entry.info.modified), static_cast<unsigned>(entry.info.attributes),
                entry.info.hasAttributes ? 1 : 0);
  out += fields;
  out += EncodeName(entry.path);
  out += '\n';
}

// Splits text into lines without their "\n"; a last line without one is
// reported apart (a write cut off in the middle).
std::vector<std::string_view> SplitLines(std::string_view text, std::string_view* partial) {
  // The views point into text, which must outlive them. "a\nb" gives the line "a" and the partial
  // "b"; text that ends in a line break gives an empty partial.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  *partial = text.substr(start);
  return lines;
}

// "word rest": rest when the line starts with word and a space.
bool Field(std::string_view line, std::string_view word, std::string_view* rest) {
  // The size test comes first so that the character after word exists. "mode " passes with an
  // empty rest, while "mode" alone fails.
  if (line.size() <= word.size() || line.substr(0, word.size()) != word || line[word.size()] != ' ') return false;
  *rest = line.substr(word.size() + 1);
  return true;
}

template <typename Number>
bool TakeNumber(std::string_view* text, Number* value) {
  const char* first = text->data();
  const char* last = first + text->size();
  const auto [end, error] = std::from_chars(first, last, *value);
  // Another field must follow each number, so one that ends the line is refused. From "12 34 "
  // this takes 12 and leaves "34 ".
  if (error != std::errc() || end == last || *end != ' ') return false;
  text->remove_prefix(static_cast<size_t>(end - first) + 1);
  return true;
}

bool ParseEntry(std::string_view line, JournalEntry* entry) {
  if (line.size() < 2 || (line[0] != 'F' && line[0] != 'D') || line[1] != ' ') return false;
  entry->isFolder = line[0] == 'D';
  line.remove_prefix(2);
  int existed = 0, hasAttributes = 0;
  long long modified = 0;
  unsigned attributes = 0;
  if (!TakeNumber(&line, &existed) || !TakeNumber(&line, &modified) || !TakeNumber(&line, &attributes) ||
      !TakeNumber(&line, &hasAttributes) || existed < 0 || existed > 1 || hasAttributes < 0 || hasAttributes > 1)
    return false;
  entry->existed = existed == 1;
  entry->info = EntryInfo{modified, attributes & kEntryAttributes, hasAttributes, 0};
  entry->path = DecodeName(std::string(line));
  // A path that leaves the saved folder is not one this program wrote.
  if (entry->path.empty() || entry->path.front() == u'/' || entry->path.back() == u'/') return false;
  // Checks the names between slashes one at a time: "a/b" gives "a", then "b", then start is 4,
  // past the size of 3, and the loop ends. "a//b" fails on its empty middle name. A backslash is
  // refused because Windows would take it as a further separator and so hide a ".." from this
  // check.
  for (size_t start = 0; start <= entry->path.size();) {
    size_t end = entry->path.find(u'/', start);
    if (end == std::u16string::npos) end = entry->path.size();
    const std::u16string_view name(entry->path.data() + start, end - start);
    if (name.empty() || name == u"." || name == u".." || name.find(u'\\') != std::u16string_view::npos) return false;
    start = end + 1;
  }
  return true;
}

bool ParseHeader(const std::vector<std::string_view>& lines, SaveJournal* journal, size_t* count) {
  std::string_view value;
  if (lines.size() < kHeaderLines || !Field(lines[1], "mode", &value)) return false;
  // Compared as text, so that forms such as "01" are refused and the single digit can be converted
  // directly.
  if (value != "0" && value != "1" && value != "2") return false;
  journal->mode = value[0] - '0';
  // FormatHeader pads the run to 16 hex digits, so any other length is not its work. The number
  // must also use up the whole value, which rules out a stray character at the end.
  if (!Field(lines[2], "run", &value) || value.size() != 16) return false;
  const auto [runEnd, runError] = std::from_chars(value.data(), value.data() + value.size(), journal->run, 16);
  if (runError != std::errc() || runEnd != value.data() + value.size()) return false;
  if (!Field(lines[3], "target", &value)) return false;
  journal->target = DecodeName(std::string(value));
  if (!Field(lines[4], "work", &value)) return false;
  journal->work = DecodeName(std::string(value));
  if (!Field(lines[5], "location", &value)) return false;
  journal->location = DecodeName(std::string(value));
  if (!Field(lines[6], "entries", &value)) return false;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), *count);
  return error == std::errc() && end == value.data() + value.size();
}
}  // namespace

namespace {
// The parts of a journal's text, in order.
enum TextPart : int32_t { kHeaderPart, kEntriesPart, kCheckPart, kPhasesPart, kEnded };
// Entries are formatted this many bytes at a time, or a little more.
constexpr size_t kPendingBytes = 64 * 1024;

// Each field starts with the line break that closes the line before it; only the last adds its
// own. ParseHeader finds fields by position, so their order is part of the format.
void FormatHeader(const SaveJournal& journal, size_t count, std::string& out) {
  out += kFirstLine;
  out += "\nmode " + std::to_string(journal.mode);
  char run[20];
  std::snprintf(run, sizeof run, "%016llx", static_cast<unsigned long long>(journal.run));
  out += "\nrun " + std::string(run);
  out += "\ntarget " + EncodeName(journal.target);
  out += "\nwork " + EncodeName(journal.work);
  out += "\nlocation " + EncodeName(journal.location);
  out += "\nentries " + std::to_string(count) + "\n";
}

// Formats the next part (or some of the entries) into text->pending, which
// has been read whole.
void FormatMore(JournalText* text) {
  text->pending.clear();
  text->taken = 0;
  switch (text->part) {
    case kHeaderPart:
      FormatHeader(*text->journal, text->entries.count, text->pending);
      text->part = kEntriesPart;
      break;
    case kEntriesPart:
      // With no entries the loop does not run and pending stays empty; ReadJournalText then simply
      // asks for the next part.
      while (text->nextEntry < text->entries.count && text->pending.size() < kPendingBytes) {
        if (!text->entries.read(text->entries.context, text->nextEntry++, &text->entry)) {
          // Ending here leaves out the check line, so whatever was already handed out parses as
          // Truncated. The reader of the text sees an ordinary end, which is why Write looks at
          // failed afterwards.
          text->failed = true;
          text->pending.clear();
          text->part = kEnded;
          return;
        }
        AppendEntry(text->pending, text->entry);
      }
      if (text->nextEntry == text->entries.count) text->part = kCheckPart;
      break;
    case kCheckPart:
      text->pending = CheckLineOf(text->crc);
      text->part = kPhasesPart;
      return;  // the checksum is not of itself
    case kPhasesPart:
      // Begun adds no line and SourcesGone adds "phase 1" and "phase 2". These lines lie outside
      // the checksum.
      for (int32_t phase = 1; phase <= static_cast<int32_t>(text->journal->phase); ++phase)
        text->pending += FormatPhaseLine(static_cast<JournalPhase>(phase));
      text->part = kEnded;
      return;
    default:
      return;
  }
  // Reached only by the header and the entries, the same bytes ParseJournal sums up to the check
  // line.
  text->crc = Crc32(text->crc, text->pending);
}

int32_t ReadListedEntry(const void* context, size_t k, JournalEntry* entry) {
  *entry = static_cast<const SaveJournal*>(context)->entries[k];
  return 1;
}

uint32_t ReadText(void* context, char* data, uint32_t size) {
  return ReadJournalText(static_cast<JournalText*>(context), data, size);
}
}  // namespace

// Keeps the address of journal and its present entry count, so journal must stay alive and its
// entries unchanged while the source is in use.
JournalEntrySource ListedEntries(const SaveJournal& journal) {
  return JournalEntrySource{journal.entries.size(), ReadListedEntry, &journal};
}

// The text can be read through once; a second reading needs a new JournalText.
JournalText OpenJournalText(const SaveJournal& journal, const JournalEntrySource& entries) {
  return JournalText{&journal, entries, kHeaderPart, 0, 0, JournalEntry{}, {}, 0, false};
}

uint32_t ReadJournalText(JournalText* text, char* data, uint32_t size) {
  uint32_t read = 0;
  while (read < size) {
    // Formats only when pending is used up, and loops because a part may turn out empty. With 60
    // bytes pending and 100 asked for, it copies 60, formats more, and copies up to 40 of that.
    // Fewer than size bytes therefore come back only at the end of the text.
    if (text->taken == text->pending.size()) {
      if (text->part == kEnded) break;
      FormatMore(text);
      continue;
    }
    const size_t n = std::min<size_t>(size - read, text->pending.size() - text->taken);
    std::memcpy(data + read, text->pending.data() + text->taken, n);
    text->taken += n;
    read += static_cast<uint32_t>(n);
  }
  return read;
}

std::string FormatJournal(const SaveJournal& journal) {
  JournalText text = OpenJournalText(journal, ListedEntries(journal));
  std::string out;
  char piece[4096];
  for (uint32_t n; (n = ReadJournalText(&text, piece, sizeof piece)) > 0;) out.append(piece, n);
  return out;
}

std::string FormatPhaseLine(JournalPhase phase) { return "phase " + std::to_string(static_cast<int32_t>(phase)) + "\n"; }

// Sets *problem on every way out. After a failure *journal may hold the header or some entries, so
// it is of use only when this returns 1.
int32_t ParseJournal(const std::string& text, SaveJournal* journal, JournalProblem* problem) {
  *journal = SaveJournal{};
  std::string_view partial;
  const std::vector<std::string_view> lines = SplitLines(text, &partial);
  if (lines.empty() || lines[0] != kFirstLine) {
    // Nothing, or the start of the first line alone: a write cut off at once.
    const std::string_view first = lines.empty() ? partial : lines[0];
    *problem = lines.empty() && kFirstLine.substr(0, first.size()) == first ? JournalProblem::Truncated
                                                                           : JournalProblem::Foreign;
    return 0;
  }
  size_t count = 0;
  // Tested before the header is parsed, so that a file cut off inside its header is Truncated
  // rather than Damaged.
  if (lines.size() < kHeaderLines) {
    *problem = JournalProblem::Truncated;
    return 0;
  }
  if (!ParseHeader(lines, journal, &count)) {
    *problem = JournalProblem::Damaged;
    return 0;
  }
  const size_t checkAt = kHeaderLines + count;
  // The first test also catches a count so large that adding the header lines wrapped round and
  // made checkAt small.
  if (count > lines.size() || lines.size() <= checkAt) {
    *problem = JournalProblem::Truncated;
    return 0;
  }
  size_t bodyBytes = 0;
  // Adds 1 for the line break SplitLines dropped, so that bodyBytes is the offset of the check
  // line in text.
  for (size_t i = 0; i < checkAt; ++i) bodyBytes += lines[i].size() + 1;
  std::string check = CheckLine(std::string_view(text).substr(0, bodyBytes));
  check.pop_back();
  if (lines[checkAt] != check) {
    *problem = JournalProblem::Damaged;
    return 0;
  }
  // Only now is count covered by a matching checksum and known to be no more than the lines
  // present.
  journal->entries.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (!ParseEntry(lines[kHeaderLines + i], &journal->entries[i])) {
      *problem = JournalProblem::Damaged;
      return 0;
    }
  }
  // Phases follow one another; a last line cut off was never recorded.
  journal->phase = JournalPhase::Begun;
  // Each line must name exactly the phase after the last one: "phase 2" straight after the check
  // line is Damaged, and so is any line after "phase 3".
  for (size_t i = checkAt + 1; i < lines.size(); ++i) {
    const auto next = static_cast<JournalPhase>(static_cast<int32_t>(journal->phase) + 1);
    std::string expected = FormatPhaseLine(next);
    expected.pop_back();
    if (journal->phase == JournalPhase::BackDone || lines[i] != expected) {
      *problem = JournalProblem::Damaged;
      return 0;
    }
    journal->phase = next;
  }
  *problem = JournalProblem::None;
  return 1;
}

int32_t ReadJournal(const char16_t* path, SaveJournal* journal, JournalProblem* problem) {
  *problem = JournalProblem::Unreadable;
  std::string text;
  if (!ReadWholeFile(path, kMaxJournalBytes, &text)) return 0;
  return ParseJournal(text, journal, problem);
}

namespace {
int32_t Write(const char16_t* path, const SaveJournal& journal, const JournalEntrySource& entries,
              FsFailure* failure, int (*FileServices::*write)(const char16_t*, const ByteSource*)) {
  JournalText text = OpenJournalText(journal, entries);
  const ByteSource source{ReadText, &text};
  int32_t written = (fileServices->*write)(path, &source);
  fileServices->LastFailure(failure);
  // The file was written without error, but its text stopped at an entry that could not be read,
  // so it counts as failed and is deleted below.
  if (written && text.failed) {
    written = 0;
    *failure = FsFailure{FsError::PathTooLong, {}};
  }
  // With Exists the file at path was there before this call and is not ours to delete.
  if (!written && failure->reason != FsError::Exists) fileServices->DeleteOneFile(path);
  return written;
}
}  // namespace

int32_t WriteJournal(const char16_t* path, const SaveJournal& journal, const JournalEntrySource& entries,
                     FsFailure* failure) {
  return Write(path, journal, entries, failure, &FileServices::WriteNewFileFrom);
}

namespace {
bool IsJournalName(const char16_t* name) {
  return TextEqual(name, kJournalName) || NextJournalPath(kJournalName) == name;
}
}  // namespace

// Returns 0 also when the folder cannot be listed, which makes WriteBack keep the work folder and
// its journals. A folder listing nothing but "." and ".." returns 1.
int32_t HoldsOnlyJournals(const char16_t* folder) {
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, folder)) return 0;
  FindData found;
  FindHandle search = fileServices->FindFirst(pattern, &found);
  if (search == nullptr) return 0;
  bool onlyJournals = true;
  do {
    if (!TextEqual(found.name, u".") && !TextEqual(found.name, u"..") && !IsJournalName(found.name))
      onlyJournals = false;
  } while (onlyJournals && fileServices->FindNext(search, &found));
  fileServices->FindClose(search);
  return onlyJournals;
}

std::u16string NextJournalPath(const char16_t* path) { return std::u16string(path) + kNextJournalSuffix; }

namespace {
int32_t WriteNext(const char16_t* path, const SaveJournal& journal, const JournalEntrySource& entries,
                  FsFailure* failure, bool beforeSettle) {
  const std::u16string next = NextJournalPath(path);
  *failure = FsFailure{FsError::PathTooLong, {}};
  // A path of exactly kMaxPath units is refused too, since a buffer of that size needs one for the
  // terminator.
  if (next.size() >= static_cast<size_t>(kMaxPath)) return 0;
  fileServices->DeleteOneFile(next.c_str());  // one left by a write cut off
  return Write(next.c_str(), journal, entries, failure,
               beforeSettle ? &FileServices::WriteNewFileFromBeforeSettle : &FileServices::WriteNewFileFrom);
}
}  // namespace

// The rename is tried only after a successful write, so a failed write leaves the journal at path
// as it was.
int32_t ReplaceJournal(const char16_t* path, const SaveJournal& journal, FsFailure* failure) {
  return WriteNext(path, journal, ListedEntries(journal), failure, false) && InstallNextJournal(path, failure);
}

// RecordJournalPhase calls this for each journal, settles the drives, and only then calls
// InstallNextJournal; if a write or the settle fails, it deletes the next journals instead.
int32_t WriteNextJournal(const char16_t* path, const SaveJournal& journal, const JournalEntrySource& entries,
                         FsFailure* failure) {
  return WriteNext(path, journal, entries, failure, true);
}

// Does not delete the next journal when the rename fails; EndJournal removes both names later.
int32_t InstallNextJournal(const char16_t* path, FsFailure* failure) {
  if (fileServices->MoveFileReplace(NextJournalPath(path).c_str(), path)) return 1;
  fileServices->LastFailure(failure);
  return 0;
}

// Works on a copy because the journal keeps "/" on every platform: "a/b" becomes "a\b" where the
// separator is a backslash.
int32_t JournalEntryPath(const char16_t* base, const std::u16string& relative, char16_t* out) {
  std::u16string native = relative;
  for (char16_t& unit : native)
    if (unit == u'/') unit = fileServices->Separator();
  return JoinPath(out, kMaxPath, base, native.c_str());
}
