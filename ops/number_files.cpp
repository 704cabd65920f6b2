/*
 * Carries out a planned set of renames so that an interruption at any point can be picked up
 * later. JournalOfPlan turns the plan into a journal, and RunNumbering writes it to the disk
 * before the first rename and again after each pass but the last. At a later load
 * FindNumberJournal reads what is left and FinishNumbering goes on from the recorded phase. Both
 * runs share Run, whose Go drives the passes; the journal on the disk may be at most one pass
 * behind the names there.
 */
#include "ops/number_files.h"

#include <charconv>
#include <utility>
#include <string_view>

#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/save_journal.h"
#include "ops/whole_file.h"
#include "platform/name_codec.h"
#include "platform/text.h"

namespace {
// ParseNumberJournal wants this line exactly, so a changed text makes journals already on a drive
// unusable.
constexpr char kHeader[] = "qelvo-numbering 1";
// Two groups of two passes: steps 0 and 1 take the files to TEMP and then NEW, steps 2 and 3 do
// the same for the folders.
constexpr int32_t kPasses = 4;
constexpr uint32_t kMaxNumberJournalBytes = 16u << 20;

// Empty fields are kept, so "a", two tabs and "b" give three fields and the field counts in
// ParseNumberJournal hold. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The whole field must be the number: "12x" and an empty field fail. A minus sign is accepted, so
// callers check the range themselves.
bool ReadNumber(std::string_view text, int32_t* value) {
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return failure == std::errc() && end == text.data() + text.size();
}

bool Exists(const char16_t* path) { return fileServices->GetAttributes(path) != kInvalidFileAttributes; }

// Empty when the joined path does not fit; FindNumberJournal takes that for no journal.
std::u16string JournalPath(const char16_t* root) {
  char16_t path[kMaxPath];
  if (!JoinPath(path, kMaxPath, root, kNumberJournalName)) return u"";
  return path;
}

struct Paths {
  char16_t from[kMaxPath];
  char16_t to[kMaxPath];
  char16_t folder[kMaxPath];
};

// The pass's two paths of a rename: OLD to TEMP (pass 0) or TEMP to NEW (1);
// backwards swaps them.
int32_t PathsOf(const char16_t* root, const NumberJournal::Rename& rename, int32_t pass, bool backwards, Paths* paths) {
  if (!JournalEntryPath(root, rename.folder, paths->folder)) return 0;
  const std::u16string& from = pass == 0 ? rename.oldName : rename.tempName;
  const std::u16string& to = pass == 0 ? rename.tempName : rename.newName;
  return JoinPath(backwards ? paths->to : paths->from, kMaxPath, paths->folder, from.c_str()) &&
         JoinPath(backwards ? paths->from : paths->to, kMaxPath, paths->folder, to.c_str());
}

// The text goes to a second file that is flushed before it replaces the journal, so a write that
// is cut short leaves the earlier journal in place.
int32_t WriteJournalFile(const char16_t* root, const NumberJournal& journal, FsFailure* failure) {
  const std::u16string path = JournalPath(root);
  const std::u16string next = path + kNextJournalSuffix;
  const std::string text = FormatNumberJournal(journal);
  fileServices->DeleteOneFile(next.c_str());
  if (!fileServices->WriteNewFile(next.c_str(), text.data(), static_cast<uint32_t>(text.size())) ||
      !fileServices->FlushToDisk(next.c_str()) || !fileServices->MoveFileReplace(next.c_str(), path.c_str()) ||
      !fileServices->FlushToDisk(root)) {
    // The reason is fetched before the clean-up delete, which is a file call of its own.
    fileServices->LastFailure(failure);
    fileServices->DeleteOneFile(next.c_str());
    return 0;
  }
  return 1;
}

void RemoveJournal(const char16_t* root) {
  const std::u16string path = JournalPath(root);
  fileServices->DeleteOneFile(path.c_str());
  fileServices->DeleteOneFile((path + kNextJournalSuffix).c_str());
  fileServices->FlushToDisk(root);
}

// The state of one run. root and progress are borrowed and must outlive it, while the journal is
// its own copy, whose phase moves on with the passes.
struct Run {
  Run(const char16_t* root, NumberJournal journal, const Progress& progress)
      : root(root), journal(std::move(journal)), progress(progress) {}

  const char16_t* root;
  NumberJournal journal;
  const Progress& progress;
  NumberOutcome outcome{};
  std::vector<EntryInfo> infos;        // per rename, read before anything moved
  std::vector<std::u16string> folders;  // the renamed entries' folders, with their times
  std::vector<EntryInfo> folderInfos;

  void Fail(const char16_t* path) {
    fileServices->LastFailure(&outcome.failure);
    outcome.path = path;
  }

  // One pass of one group, made so that a pass cut off can be made again:
  // an entry already at its destination is passed over.
  bool Pass(int32_t step) {
    const int32_t group = step / 2, pass = step % 2;
    for (const NumberJournal::Rename& rename : journal.renames) {
      if (rename.group != group) continue;
      Paths paths;
      if (!PathsOf(root, rename, pass, false, &paths)) {
        outcome.failure.reason = FsError::PathTooLong;
        outcome.path = rename.folder + u"/" + rename.newName;
        return false;
      }
      if (!Exists(paths.from) && Exists(paths.to)) continue;
      if (!fileServices->MoveOneFile(paths.from, paths.to)) {
        Fail(paths.from);
        return false;
      }
      // A rename counts once it reaches NEW, while StepDone is told of both moves: one entry taken
      // through both passes gives two steps and one rename.
      if (pass == 1) ++outcome.renamed;
      StepDone(progress);
    }
    return true;
  }

  // After a failed pass: the passes of this run taken back, newest first,
  // each entry where it was found.
  void TakeBack(int32_t from, int32_t step) {
    // Going backwards matters between the groups: after a failure in step 2 the folders get their
    // old names back first, and only then do the file paths of steps 1 and 0 lead anywhere.
    for (int32_t back = step; back >= from; --back) {
      const int32_t group = back / 2, pass = back % 2;
      for (const NumberJournal::Rename& rename : journal.renames) {
        Paths paths;
        if (rename.group != group || !PathsOf(root, rename, pass, true, &paths)) continue;
        // Entries the failed pass never reached are not at its destination and are left where they
        // are; an occupied origin is never moved onto.
        if (Exists(paths.from) && !Exists(paths.to)) fileServices->MoveOneFile(paths.from, paths.to);
      }
    }
  }

  void RecordInfos() {
    for (const NumberJournal::Rename& rename : journal.renames) {
      Paths paths;
      EntryInfo info{};
      if (PathsOf(root, rename, 0, false, &paths)) fileServices->ReadEntryInfo(paths.from, &info);
      // Added even when nothing could be read, so that infos[k] belongs to renames[k]; ApplyInfos
      // passes over one whose modified is 0.
      infos.push_back(info);
      bool known = false;
      for (const std::u16string& folder : folders) known = known || folder == paths.folder;
      if (known) continue;
      EntryInfo folderInfo{};
      if (fileServices->ReadEntryInfo(paths.folder, &folderInfo)) {
        folders.push_back(paths.folder);
        folderInfos.push_back(folderInfo);
      }
    }
  }

  void ApplyInfos() {
    for (size_t k = 0; k < journal.renames.size() && k < infos.size(); ++k) {
      Paths paths;
      if (infos[k].modified != 0 && PathsOf(root, journal.renames[k], 1, false, &paths))
        fileServices->ApplyEntryInfo(paths.to, &infos[k]);
    }
    for (size_t k = 0; k < folders.size(); ++k) fileServices->ApplyEntryInfo(folders[k].c_str(), &folderInfos[k]);
  }

  void Go(bool fresh) {
    // The journal must be on the disk before anything moves: FindNumberJournal relies on this when
    // it takes a cut journal to mean that no rename was begun.
    if (fresh) {
      RecordInfos();
      if (!WriteJournalFile(root, journal, &outcome.failure)) {
        outcome.path = JournalPath(root);
        return;
      }
    }
    const int32_t first = journal.phase;
    for (int32_t step = journal.phase; step < kPasses; ++step) {
      if (!Pass(step)) {
        // A fresh run goes back to where it began; a run finishing an
        // earlier one keeps its journal for the next try.
        if (fresh) {
          const FsFailure failure = outcome.failure;
          TakeBack(first, step);
          RemoveJournal(root);
          outcome.failure = failure;
        }
        return;
      }
      journal.phase = step + 1;
      // Without a recorded phase the run stops. Pass can repeat the one pass the journal lags
      // behind, but after two it would look for OLD and TEMP when the entry is already at NEW. The
      // last pass needs no record, as the journal is then removed; if that is cut off, step 3 is
      // repeated and finds every entry in place.
      if (journal.phase < kPasses && !WriteJournalFile(root, journal, &outcome.failure)) {
        outcome.path = JournalPath(root);
        return;
      }
    }
    if (fresh) ApplyInfos();
    RemoveJournal(root);
    outcome.done = 1;
  }
};
}  // namespace

// The count in the end line shows whether rename lines were lost: two renames give "end", a tab
// and 2, and ParseNumberJournal refuses any other number.
std::string FormatNumberJournal(const NumberJournal& journal) {
  std::string text = std::string(kHeader) + "\n";
  for (const NumberJournal::Rename& rename : journal.renames)
    text += "rename\t" + std::to_string(rename.group) + "\t" + EncodeName(rename.folder) + "\t" +
            EncodeName(rename.oldName) + "\t" + EncodeName(rename.tempName) + "\t" + EncodeName(rename.newName) + "\n";
  text += "end\t" + std::to_string(journal.renames.size()) + "\n";
  text += "phase\t" + std::to_string(journal.phase) + "\n";
  return text;
}

int32_t ParseNumberJournal(const std::string& text, NumberJournal* journal, int32_t* truncated) {
  *journal = NumberJournal{};
  *truncated = 0;
  std::string_view rest = text;
  bool first = true, ended = false;
  while (!rest.empty()) {
    const size_t feed = rest.find('\n');
    if (feed == std::string_view::npos) break;  // a last line without its line feed was cut short
    const std::string_view line = rest.substr(0, feed);
    rest.remove_prefix(feed + 1);
    if (first) {
      if (line != kHeader) return 0;
      first = false;
      continue;
    }
    const std::vector<std::string_view> fields = SplitTabs(line);
    int32_t number = 0;
    // Lines are accepted only in order: renames until the end line, then phase lines, of which the
    // last one holds. Anything else, a blank line included, makes the text unusable rather than
    // cut short.
    if (!ended && fields.size() == 6 && fields[0] == "rename" && ReadNumber(fields[1], &number) &&
        (number == 0 || number == 1)) {
      journal->renames.push_back({number, DecodeName(std::string(fields[2])), DecodeName(std::string(fields[3])),
                                  DecodeName(std::string(fields[4])), DecodeName(std::string(fields[5]))});
    } else if (!ended && fields.size() == 2 && fields[0] == "end" && ReadNumber(fields[1], &number) &&
               number == static_cast<int32_t>(journal->renames.size())) {
      ended = true;
    } else if (ended && fields.size() == 2 && fields[0] == "phase" && ReadNumber(fields[1], &number) &&
               number >= 0 && number <= kPasses) {
      journal->phase = number;
    } else {
      return 0;
    }
  }
  // An empty text or a mere beginning of the header, such as "qelvo-num", counts as cut short;
  // another beginning does not.
  if (!ended) {
    // Every line it has is sound, but its end is missing.
    *truncated = first ? std::string_view(kHeader).substr(0, rest.size()) == rest : 1;
    return 0;
  }
  return 1;
}

// Goes through the plan once per group and keeps its order within each. It reads isFolder through
// the plan's table indexes, so the table must not have changed since PlanNumbering.
NumberJournal JournalOfPlan(const NumberPlan& plan) {
  NumberJournal journal;
  // Files first: their folders' names then still hold.
  for (int32_t group = 0; group < 2; ++group)
    for (const NumberRename& rename : plan.renames) {
      const int32_t isFolder = EntryTable[rename.entry]->isFolder ? 1 : 0;
      if (isFolder == group) journal.renames.push_back({group, rename.folder, rename.oldName, rename.tempName, rename.newName});
    }
  return journal;
}

NumberOutcome RunNumbering(const char16_t* root, NumberJournal journal, const Progress& progress) {
  journal.phase = 0;
  Run run(root, std::move(journal), progress);
  run.Go(true);
  return run.outcome;
}

// journal is fit for use only with kNumberJournalFound; otherwise it may be untouched or hold the
// lines parsed before the bad one.
int32_t FindNumberJournal(const char16_t* root, NumberJournal* journal) {
  const std::u16string path = JournalPath(root);
  if (path.empty() || !Exists(path.c_str())) {
    // A next journal alone is one that never replaced the first: nothing it names was begun.
    const std::u16string next = path + kNextJournalSuffix;
    if (!path.empty() && Exists(next.c_str())) fileServices->DeleteOneFile(next.c_str());
    return kNoNumberJournal;
  }
  std::string text;
  if (!ReadWholeFile(path.c_str(), kMaxNumberJournalBytes, &text)) return kNumberJournalUnusable;
  int32_t truncated = 0;
  if (ParseNumberJournal(text, journal, &truncated)) return kNumberJournalFound;
  // Cut off while it was first written: it was flushed before the first
  // rename, so nothing had moved.
  if (truncated) {
    RemoveJournal(root);
    return kNumberJournalCut;
  }
  return kNumberJournalUnusable;
}

// Nothing was recorded before the earlier run's moves, so times and attributes are not put back
// here, and a failure leaves both the finished moves and the journal for another try.
NumberOutcome FinishNumbering(const char16_t* root, const NumberJournal& journal, const Progress& progress) {
  Run run(root, journal, progress);
  run.Go(false);
  return run.outcome;
}
