#include "ops/recover_work.h"

#include <string>
#include <vector>

#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/work_folder_front.h"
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

// The path of name in folder; empty when it does not fit a path buffer.
std::u16string ChildPath(const char16_t* folder, const std::u16string& name) {
  std::u16string path(folder);
  path += fileServices->Separator();
  path += name;
  if (path.size() >= static_cast<size_t>(kMaxPath)) path.clear();
  return path;
}

void PutBack(const char16_t* from, const char16_t* to, int32_t* leftBehind) {
  for (const Listed& entry : ListFolder(from)) {
    // Sized to fit: the recursion keeps two a level.
    const std::u16string source = ChildPath(from, entry.name);
    const std::u16string place = ChildPath(to, entry.name);
    if (source.empty() || place.empty()) {
      ++*leftBehind;
      continue;
    }
    if (entry.isFolder) {
      if (fileServices->GetAttributes(place.c_str()) == kInvalidFileAttributes)
        fileServices->CreateFolder(place.c_str());
      PutBack(source.c_str(), place.c_str(), leftBehind);
      fileServices->RemoveFolder(source.c_str());  // stays when something in it could not go back
    } else if (!fileServices->MoveOneFile(source.c_str(), place.c_str())) {
      ++*leftBehind;
    }
  }
}
}  // namespace

int32_t IsWorkFolder(int32_t index) {
  return EntryTable[index]->isFolder && IsWorkFolderName(EntryTable[index]->name);
}

int32_t PutBackWorkFolder(const char16_t* workFolder, const char16_t* folder, int32_t* leftBehind) {
  *leftBehind = 0;
  PutBack(workFolder, folder, leftBehind);
  // Comes last, since the folder can only go once PutBack has emptied it; the result is that of
  // this removal.
  return fileServices->RemoveFolder(workFolder);
}
