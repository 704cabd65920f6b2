/*
 * Empties a work folder into another folder by walking what is on disk, with no journal to guide
 * it. PutBack lists one level, moves its files, and calls itself for each subfolder, so the layout
 * is kept; a single counter handed down the recursion gathers what could not be moved.
 */
#include "ops/recover_work.h"

#include <string>
#include <vector>

#include "model/entry_table.h"
#include "model/paths.h"
#include "platform/fs.h"

namespace {
struct Listed {
  // An owned copy, because each FindNext writes over the name in the search data.
  std::u16string name;
  bool isFolder;
};

// The folder's entries, "." and ".." left out, read whole before anything
// in it moves.
std::vector<Listed> ListFolder(const char16_t* folder) {
  std::vector<Listed> entries;
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, folder)) return entries;
  FindData found;
  FindHandle search = fileServices->FindFirst(pattern, &found);
  if (search == nullptr) return entries;
  do {
    if (TextEqual(found.name, u".") || TextEqual(found.name, u"..")) continue;
    entries.push_back({found.name, (found.attributes & kFileAttributeDirectory) != 0});
  } while (fileServices->FindNext(search, &found));
  fileServices->FindClose(search);
  return entries;
}

void PutBack(const char16_t* from, const char16_t* to, int32_t* leftBehind) {
  for (const Listed& entry : ListFolder(from)) {
    char16_t source[kMaxPath];
    char16_t place[kMaxPath];
    // An entry whose paths cannot be formed stays where it is and counts as one, even if it is a
    // folder holding many files.
    if (!JoinPath(source, kMaxPath, from, entry.name.c_str()) || !JoinPath(place, kMaxPath, to, entry.name.c_str())) {
      ++*leftBehind;
      continue;
    }
    if (entry.isFolder) {
      // A folder already at the place is kept and filled, so both contents end up together.
      if (fileServices->GetAttributes(place) == kInvalidFileAttributes) fileServices->CreateFolder(place);
      PutBack(source, place, leftBehind);
      fileServices->RemoveFolder(source);  // stays when something in it could not go back
    } else if (!fileServices->MoveOneFile(source, place)) {
      ++*leftBehind;
    }
  }
}
}  // namespace

int32_t IsWorkFolder(int32_t index) {
  return EntryTable[index]->isFolder && TextEqual(EntryTable[index]->name, u"Qelvo_tmp");
}

int32_t PutBackWorkFolder(const char16_t* workFolder, const char16_t* folder, int32_t* leftBehind) {
  *leftBehind = 0;
  PutBack(workFolder, folder, leftBehind);
  // Comes last, since the folder can only go once PutBack has emptied it; the result is that of
  // this removal.
  return fileServices->RemoveFolder(workFolder);
}
