#include "ops/recover_journal.h"

#include <cstddef>
#include <map>
#include <set>

#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/directory_slots.h"
#include "ops/recover_work.h"
#include "ops/save_passes.h"
#include "ops/slot_padding.h"
#include "ops/work_folder_front.h"
#include "platform/fs.h"

namespace {
bool Exists(const char16_t* path) { return fileServices->GetAttributes(path) != kInvalidFileAttributes; }

std::u16string ParentPath(const std::u16string& path) {
  const size_t cut = path.find_last_of(fileServices->Separator());
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut == 0 ? 1 : cut);
}

std::u16string EntryPath(int32_t index) {
  char16_t path[kMaxPath];
  return BuildEntryPath(index, path) ? std::u16string(path) : std::u16string();
}

std::u16string Child(const std::u16string& folder, const char16_t* name) {
  return folder + fileServices->Separator() + name;
}

// The journal at path, or the next one written beside it when a power cut
// left only that (it is whole: it was flushed before the rename).
std::u16string JournalOrNext(const std::u16string& path) {
  if (Exists(path.c_str())) return path;
  const std::u16string next = NextJournalPath(path.c_str());
  return Exists(next.c_str()) ? next : path;
}

// A complete save's journals are a pair: the one on the saved drive and the
// one beside the temporary folder, with the same run.
void ExaminePartner(FoundJournal* found) {
  std::u16string partner = found->inWorkFolder ? Child(ParentPath(found->workFolder), kJournalName)
                                               : Child(Child(found->savedFolder, kWorkFolderName), kJournalName);
  // Cut off while the saved drive's journal folder passed to the front.
  const std::u16string passing = Child(Child(found->savedFolder, kFrontWorkFolderName), kJournalName);
  if (!found->inWorkFolder && !Exists(JournalOrNext(partner).c_str()) && Exists(JournalOrNext(passing).c_str()))
    partner = passing;
  found->partnerPath = JournalOrNext(partner);
  SaveJournal other;
  JournalProblem problem;
  found->partnerMatches = ReadJournal(found->partnerPath.c_str(), &other, &problem) &&
                          other.run == found->journal.run && other.mode == Complete;
  if (!found->partnerMatches && !Exists(found->partnerPath.c_str())) found->partnerPath.clear();
}

// Whether a complete save's journal may be followed: both drives there,
// not one and the same, and the other journal the same run's. Without the
// other journal only where following it cannot lose a file: copies made
// before any original went, or no temporary folder left with nothing
// removed yet or everything back.
int32_t CompleteRunReachable(const FoundJournal& found) {
  const std::u16string location = ParentPath(found.workFolder);
  if (!Exists(found.savedFolder.c_str()) || location.empty() || !Exists(location.c_str())) return 0;
  if (fileServices->SameDrive(found.savedFolder.c_str(), location.c_str())) return 0;
  if (found.partnerMatches) return 1;
  const JournalPhase phase = found.journal.phase;
  if (!found.partnerPath.empty()) return 0;
  // Before the copies were whole no original had gone: they are spares,
  // deleted only where the original is in place.
  if (!found.inWorkFolder && phase == JournalPhase::Begun) return 1;
  return !Exists(found.workFolder.c_str()) && (phase == JournalPhase::Begun || phase == JournalPhase::BackDone);
}

// Reads the journal at path and works out the folders it is about. A
// journal found in a work folder tells of a quick save of the folder
// holding it, or a complete save of the drive whose root holds it; one
// found loose tells of a copy into the folder holding it, or of the
// temporary folder of a complete save.
FoundJournal Examine(const std::u16string& path, bool inWorkFolder) {
  FoundJournal found{path, {}, {}, {}, JournalProblem::None, 0, inWorkFolder, {}, 0};
  if (!ReadJournal(path.c_str(), &found.journal, &found.problem)) return found;
  const std::u16string holder = ParentPath(path);
  const SaveJournal& journal = found.journal;
  if (inWorkFolder && journal.mode == Quick) {
    found.savedFolder = ParentPath(holder);
    found.workFolder = holder;
  } else if (inWorkFolder && journal.mode == Complete) {
    found.savedFolder = ParentPath(holder);
    found.workFolder = journal.work;
  } else if (!inWorkFolder && journal.mode == Complete) {
    found.savedFolder = journal.target;
    found.workFolder = Child(holder, kWorkFolderName);
  } else if (!inWorkFolder && journal.mode == Copy) {
    found.savedFolder = journal.target;
    found.workFolder = holder;
  } else {
    // A journal in a place its mode never puts it.
    found.problem = JournalProblem::Foreign;
    return found;
  }
  if (journal.mode == Complete) {
    ExaminePartner(&found);
    found.reachable = CompleteRunReachable(found);
  } else {
    found.reachable = !found.savedFolder.empty() && Exists(found.savedFolder.c_str());
  }
  return found;
}

struct Paths {
  char16_t source[kMaxPath];
  char16_t work[kMaxPath];
};

bool FormPaths(const FoundJournal& found, const JournalEntry& entry, Paths* paths) {
  return JournalEntryPath(found.savedFolder.c_str(), entry.path, paths->source) &&
         JournalEntryPath(found.workFolder.c_str(), entry.path, paths->work);
}

// The last name of a journal path.
std::u16string LastName(const std::u16string& relative) {
  const size_t cut = relative.rfind(u'/');
  return cut == std::u16string::npos ? relative : relative.substr(cut + 1);
}

std::u16string ParentOf(const std::u16string& relative) {
  const size_t cut = relative.rfind(u'/');
  return cut == std::u16string::npos ? std::u16string() : relative.substr(0, cut);
}

// The names each folder of the run holds, in the journal's order; the key
// is the folder's journal path ("" for the saved folder).
std::map<std::u16string, std::vector<std::u16string>> ChildrenByFolder(const SaveJournal& journal) {
  std::map<std::u16string, std::vector<std::u16string>> children;
  children[u""];
  for (const JournalEntry& entry : journal.entries) {
    children[ParentOf(entry.path)].push_back(LastName(entry.path));
    if (entry.isFolder) children[entry.path];
  }
  return children;
}

bool FolderPath(const FoundJournal& found, const std::u16string& relative, char16_t* out) {
  if (relative.empty()) return CopyText(out, kMaxPath, found.savedFolder.c_str()) != 0;
  return JournalEntryPath(found.savedFolder.c_str(), relative, out) != 0;
}

std::vector<const char16_t*> Pointers(const std::vector<std::u16string>& names) {
  std::vector<const char16_t*> pointers;
  for (const std::u16string& name : names) pointers.push_back(name.c_str());
  return pointers;
}

void RemovePlaceholdersOfRun(const FoundJournal& found) {
  for (const auto& [relative, names] : ChildrenByFolder(found.journal)) {
    char16_t folder[kMaxPath];
    if (FolderPath(found, relative, folder) && Exists(folder)) RemoveLeftPlaceholders(folder, Pointers(names));
  }
}

std::vector<SlotPadding> PadFoldersOfRun(const FoundJournal& found) {
  std::vector<SlotPadding> paddings;
  for (const auto& [relative, names] : ChildrenByFolder(found.journal)) {
    char16_t folder[kMaxPath];
    if (!FolderPath(found, relative, folder) || !Exists(folder)) continue;
    paddings.emplace_back();
    PadFolder(folder, Pointers(names), &paddings.back());
  }
  return paddings;
}

// Every entry that is not yet in the work folder goes there (quick).
void MoveOut(const FoundJournal& found) {
  for (const JournalEntry& entry : found.journal.entries) {
    Paths paths;
    if (!FormPaths(found, entry, &paths)) continue;
    if (entry.isFolder) {
      if (!Exists(paths.work)) fileServices->CreateFolder(paths.work);
    } else if (Exists(paths.source) && !Exists(paths.work)) {
      fileServices->MoveOneFile(paths.source, paths.work);
    }
  }
}

// Whether an original has its time as the journal recorded it when the
// save began (a time not recorded is taken as kept).
bool UnchangedSinceRecorded(const char16_t* source, const JournalEntry& entry) {
  if (entry.info.modified == 0) return true;
  EntryInfo now{};
  return fileServices->ReadEntryInfo(source, &now) && now.modified == entry.info.modified;
}

// Complete save: the originals, and any file written back only in part,
// give way to the copies, which are whole. Before the originals went
// (phase OutDone) the run never wrote one, so an original whose time has
// changed was changed by another program since the cut: it is the newer
// file, and stays where it is, in place of its copy. Its path goes to kept.
// Returns 0 when such a copy could not be deleted: then nothing may be
// written back, or the copy would go over the newer file.
int32_t DeleteSourcesWithCopies(const FoundJournal& found, std::set<std::u16string>* kept) {
  const bool sourcesWritten = found.journal.phase >= JournalPhase::SourcesGone;
  int32_t keptCopiesGone = 1;
  for (const JournalEntry& entry : found.journal.entries) {
    Paths paths;
    if (entry.isFolder || !FormPaths(found, entry, &paths) || !Exists(paths.work) || !Exists(paths.source))
      continue;
    if (!sourcesWritten && !UnchangedSinceRecorded(paths.source, entry)) {
      LiftReadOnly(paths.work, entry.info);
      if (!fileServices->DeleteOneFile(paths.work)) keptCopiesGone = 0;
      kept->insert(entry.path);
      continue;
    }
    LiftReadOnly(paths.source, entry.info);
    fileServices->DeleteOneFile(paths.source);
  }
  return keptCopiesGone;
}

// Deepest first; a folder still holding something stays.
void RemoveSourceFolders(const FoundJournal& found) {
  const std::vector<JournalEntry>& entries = found.journal.entries;
  for (size_t k = entries.size(); k-- > 0;) {
    Paths paths;
    if (entries[k].isFolder && FormPaths(found, entries[k], &paths) && Exists(paths.source)) {
      LiftReadOnly(paths.source, entries[k].info);
      fileServices->RemoveFolder(paths.source);
    }
  }
}

// In the journal's order; in a quick save's, a file whose place is taken
// stays in the work folder.
void MoveBack(const FoundJournal& found) {
  const bool complete = found.journal.mode == Complete;
  for (const JournalEntry& entry : found.journal.entries) {
    Paths paths;
    if (!FormPaths(found, entry, &paths)) continue;
    if (entry.isFolder) {
      if (!Exists(paths.source)) fileServices->CreateFolder(paths.source);
    } else if (!Exists(paths.work)) {
      continue;
    } else if (complete) {
      // The copy is whole; what stands at its place is a file written back in part.
      LiftReadOnly(paths.work, entry.info);
      fileServices->MoveFileReplace(paths.work, paths.source);
    } else if (!Exists(paths.source)) {
      fileServices->MoveOneFile(paths.work, paths.source);
    }
  }
}

// Every entry whose info the journal holds but those kept as newer than their copies.
void ApplyInfos(const FoundJournal& found, const std::set<std::u16string>& kept) {
  const std::vector<JournalEntry>& entries = found.journal.entries;
  for (size_t k = entries.size(); k-- > 0;) {
    Paths paths;
    if (InfoRecorded(entries[k].info) && !kept.count(entries[k].path) && FormPaths(found, entries[k], &paths) &&
        Exists(paths.source))
      fileServices->ApplyEntryInfo(paths.source, &entries[k].info);
  }
}

// Complete save cut off before its copies were whole: the copies go, each
// only where its original is still in place (their folders go after, with
// the other work folders).
void DeleteCopies(const FoundJournal& found) {
  for (const JournalEntry& entry : found.journal.entries) {
    Paths paths;
    if (!entry.isFolder && FormPaths(found, entry, &paths) && Exists(paths.work) && Exists(paths.source)) {
      LiftReadOnly(paths.work, entry.info);
      fileServices->DeleteOneFile(paths.work);
    }
  }
}

// Copy cut off before it was whole: what it made in the destination goes;
// what was there before stays.
void DeletePartialCopy(const FoundJournal& found) {
  const std::vector<JournalEntry>& entries = found.journal.entries;
  for (size_t k = entries.size(); k-- > 0;) {
    char16_t made[kMaxPath];
    if (entries[k].existed || !JournalEntryPath(found.workFolder.c_str(), entries[k].path, made) || !Exists(made))
      continue;
    LiftReadOnly(made, entries[k].info);
    if (entries[k].isFolder) {
      fileServices->RemoveFolder(made);
    } else {
      fileServices->DeleteOneFile(made);
    }
  }
  std::vector<std::u16string> names;
  for (const JournalEntry& entry : entries)
    if (entry.path.find(u'/') == std::u16string::npos) names.push_back(entry.path);
  RemoveLeftPlaceholders(found.workFolder.c_str(), Pointers(names));
}

// The work folders that emptied, deepest first; files still in them are counted.
int32_t RemoveWorkFolders(const FoundJournal& found) {
  int32_t leftBehind = 0;
  const std::vector<JournalEntry>& entries = found.journal.entries;
  for (size_t k = entries.size(); k-- > 0;) {
    Paths paths;
    if (!FormPaths(found, entries[k], &paths) || !Exists(paths.work)) continue;
    if (entries[k].isFolder) {
      fileServices->RemoveFolder(paths.work);
    } else {
      ++leftBehind;
    }
  }
  return leftBehind;
}

// Both journals of the run say phase, each written between two flushes of
// both drives (as a save records its passes).
void RecordPhase(const FoundJournal& found, JournalPhase phase) {
  SaveJournal done = found.journal;
  done.phase = phase;
  FsFailure failure;
  fileServices->SettleEntries(found.savedFolder.c_str());
  fileServices->SettleEntries(ParentPath(found.workFolder).c_str());
  for (const std::u16string& path : {found.path, found.partnerPath})
    if (!path.empty()) ReplaceJournal(path.c_str(), done, &failure);
  fileServices->SettleEntries(found.savedFolder.c_str());
  fileServices->SettleEntries(ParentPath(found.workFolder).c_str());
}

// The journals of the run, and the folders made for them, once the result is on disk.
int32_t RemoveRunTraces(const FoundJournal& found) {
  fileServices->FlushToDisk(found.savedFolder.c_str());
  const SaveJournal& journal = found.journal;
  if (journal.mode != Complete) {
    fileServices->DeleteOneFile(NextJournalPath(found.path.c_str()).c_str());
    const int32_t gone = fileServices->DeleteOneFile(found.path.c_str());
    return journal.mode == Copy ? gone : fileServices->RemoveFolder(found.workFolder.c_str());
  }
  // Complete: the temporary folder and the journal beside it, and the
  // saved drive's folder holding the other.
  const std::u16string besideTemp = Child(ParentPath(found.workFolder), kJournalName);
  std::u16string onDrive = Child(Child(found.savedFolder, kWorkFolderName), kJournalName);
  const std::u16string passing = Child(Child(found.savedFolder, kFrontWorkFolderName), kJournalName);
  if (!Exists(onDrive.c_str()) && Exists(passing.c_str())) onDrive = passing;
  const bool tempGone = !Exists(found.workFolder.c_str()) || fileServices->RemoveFolder(found.workFolder.c_str());
  if (!tempGone) return 0;
  for (const std::u16string& journalPath : {besideTemp, onDrive}) {
    fileServices->DeleteOneFile(NextJournalPath(journalPath.c_str()).c_str());
    fileServices->DeleteOneFile(journalPath.c_str());
  }
  fileServices->RemoveFolder(ParentPath(onDrive).c_str());
  return 1;
}

// Lists folder and checks that the names of expected appear in that order.
bool ListsInOrder(const char16_t* folder, const std::vector<std::u16string>& expected) {
  std::map<std::u16string, size_t> position;
  for (size_t k = 0; k < expected.size(); ++k) position[expected[k]] = k;
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, folder)) return false;
  FindData data;
  FindHandle search = fileServices->FindFirst(pattern, &data);
  if (search == nullptr) return false;
  size_t next = 0;
  bool inOrder = true;
  do {
    const auto found = position.find(data.name);
    if (found == position.end()) continue;
    if (found->second != next) inOrder = false;
    ++next;
  } while (fileServices->FindNext(search, &data));
  fileServices->FindClose(search);
  return inOrder && next == expected.size();
}

void CheckOrder(const FoundJournal& found, RecoveryResult* result) {
  result->checkable = fileServices->ListsWriteOrder(found.savedFolder.c_str());
  if (!result->checkable) return;
  for (const auto& [relative, names] : ChildrenByFolder(found.journal)) {
    char16_t folder[kMaxPath];
    if (!FolderPath(found, relative, folder)) continue;
    ++result->checked;
    if (!ListsInOrder(folder, names)) ++result->differing;
  }
}

// The folder the run keeps in the saved folder (a quick save's work folder,
// a complete save's journal folder) goes to its front before the refill;
// where it stays under its passing name, the paths follow it.
void BringKeptFolderForward(FoundJournal* found) {
  const bool quick = found->journal.mode == Quick;
  std::u16string& journal = quick || found->inWorkFolder ? found->path : found->partnerPath;
  if (journal.empty()) return;
  char16_t folder[kMaxPath];
  if (!CopyText(folder, kMaxPath, ParentPath(journal).c_str())) return;
  if (BringWorkFolderForward(found->savedFolder.c_str(), folder)) return;
  journal = Child(folder, journal.substr(ParentPath(journal).size() + 1).c_str());
  if (quick) found->workFolder = folder;
}

void WriteBackInOrder(FoundJournal& found, bool moveOutFirst, std::set<std::u16string>* kept) {
  RemovePlaceholdersOfRun(found);
  if (moveOutFirst) {
    MoveOut(found);
  } else {
    // The files not written back stay in the work folder with the journal;
    // the next start tries again.
    if (!DeleteSourcesWithCopies(found, kept)) return;
    // From here on originals are written again: a recovery cut off in turn
    // must not take one written in part for a newer file.
    if (found.journal.phase < JournalPhase::SourcesGone) RecordPhase(found, JournalPhase::SourcesGone);
  }
  RemoveSourceFolders(found);
  BringKeptFolderForward(&found);
  std::vector<SlotPadding> paddings = PadFoldersOfRun(found);
  MoveBack(found);
  for (const SlotPadding& padding : paddings) RemovePadding(padding);
}
}  // namespace

std::vector<FoundJournal> FindJournals() {
  std::vector<FoundJournal> found;
  const std::u16string next = NextJournalPath(kJournalName);
  for (int32_t i = entryCount - 1; i > 0; --i) {
    const Entry& entry = *EntryTable[i];
    const bool journal = TextEqual(entry.name, kJournalName);
    if (entry.isFolder || (!journal && next != entry.name)) continue;
    const std::u16string path = EntryPath(i);
    // The next journal alone stands for the journal a power cut lost.
    if (path.empty() || (!journal && Exists(ParentPath(path).append(1, fileServices->Separator()).append(kJournalName).c_str())))
      continue;
    found.push_back(Examine(path, IsWorkFolder(entry.parent) != 0));
  }
  return found;
}

int32_t HasJournal(const std::vector<FoundJournal>& found, const char16_t* workFolder) {
  const std::u16string folder = workFolder;
  for (const FoundJournal& journal : found)
    if (journal.workFolder == folder || ParentPath(journal.path) == folder) return 1;
  for (const std::u16string& place : {folder, ParentPath(folder)}) {
    const std::u16string journalPath = Child(place, kJournalName);
    if (Exists(journalPath.c_str()) || Exists(NextJournalPath(journalPath.c_str()).c_str())) return 1;
  }
  return 0;
}

int32_t IsUnstartedRun(const FoundJournal& found) {
  return found.problem == JournalProblem::Truncated &&
         (!found.inWorkFolder || HoldsOnlyJournals(ParentPath(found.path).c_str()));
}

void RemoveUnstartedRun(const FoundJournal& found) {
  fileServices->DeleteOneFile(NextJournalPath(found.path.c_str()).c_str());
  fileServices->DeleteOneFile(found.path.c_str());
  if (found.inWorkFolder) fileServices->RemoveFolder(ParentPath(found.path).c_str());
}

int32_t RecoveryFits(const FoundJournal& found, char16_t* folder, int64_t* needed, int64_t* available) {
  if (found.journal.mode == Copy) return 1;
  DirectoryGeometry geometry{};
  if (!fileServices->DescribeDirectory(found.savedFolder.c_str(), &geometry) || geometry.slotLimit == 0) return 1;
  std::vector<std::u16string> names;
  for (const JournalEntry& entry : found.journal.entries)
    if (entry.path.find(u'/') == std::u16string::npos) names.push_back(entry.path);
  for (const char16_t* runFolder : {kWorkFolderName, kFrontWorkFolderName}) names.push_back(runFolder);
  int64_t slots = ListedSlotsBesides(found.savedFolder.c_str(), Pointers(names), geometry);
  names.resize(names.size() - 2);
  for (const std::u16string& name : names) slots += NameSlots(name.c_str(), geometry);
  slots += NameSlots(kWorkFolderName, geometry) + 2 * NameSlots(kFrontWorkFolderName, geometry);
  if (slots <= geometry.slotLimit) return 1;
  CopyText(folder, kMaxPath, found.savedFolder.c_str());
  *needed = slots;
  *available = geometry.slotLimit;
  return 0;
}

void RecoverFromJournal(const FoundJournal& examined, RecoveryResult* result) {
  *result = RecoveryResult{};
  FoundJournal found = examined;  // its folders may move to the front
  const SaveJournal& journal = found.journal;
  const bool finished = journal.phase == JournalPhase::BackDone;
  if (journal.mode == Copy) {
    // A copy that was on disk whole stays; one cut off goes.
    if (journal.phase == JournalPhase::Begun) DeletePartialCopy(found);
    result->newOrder = journal.phase != JournalPhase::Begun;
    result->workFolderGone = RemoveRunTraces(found);
    return;
  }
  std::set<std::u16string> kept;
  if (journal.mode == Complete && journal.phase == JournalPhase::Begun) {
    DeleteCopies(found);
  } else if (finished) {
    // Cut off while the placeholders went, or with what the back pass could not bring back.
    RemovePlaceholdersOfRun(found);
    MoveBack(found);
  } else {
    WriteBackInOrder(found, journal.mode == Quick, &kept);
  }
  const bool tookBack = journal.mode == Complete && journal.phase == JournalPhase::Begun;
  result->leftBehind = RemoveWorkFolders(found);
  if (!tookBack) ApplyInfos(found, kept);
  // A complete save's journals say it is finished before its temporary
  // folder goes: cut off again there, the next load only clears up.
  if (result->leftBehind == 0 && journal.mode == Complete && !tookBack && !finished)
    RecordPhase(found, JournalPhase::BackDone);
  result->workFolderGone = result->leftBehind == 0 && RemoveRunTraces(found);
  result->newOrder = !tookBack;
  if (result->newOrder) CheckOrder(found, result);
}
