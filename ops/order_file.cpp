/*
 * Writes the table as one path a line, and puts the table back into the order such a text gives.
 * ReadOrderFile turns the bytes into checked paths, and ApplyOrderPaths matches these to entries
 * and rewrites EntryTable. Matching works on table indexes, so it is finished before Rebuild moves
 * the first record. Entries are reordered only among the children of their own folder.
 */
#include "ops/order_file.h"

#include <unordered_map>

#include "model/entry_table.h"
#include "platform/fs.h"
#include "platform/name_codec.h"
#include "platform/text.h"

const char kOrderFileHeading[] = "# Qelvo order file 1";
const char kOrderFileEnd[] = "# end";

namespace {
std::u16string PathBelowRoot(int32_t entry) {
  std::u16string path = EntryTable[entry]->name;
  if (EntryTable[entry]->isFolder) path += u'/';
  // The climb stops at index 0, so the root's name is left out: file x in folder b in folder a
  // gives a/b/x, and b itself gives a/b/.
  for (int32_t up = EntryTable[entry]->parent; up > 0; up = EntryTable[up]->parent)
    path = std::u16string(EntryTable[up]->name) + u'/' + path;
  return path;
}

bool HoldsNonUtf8(const std::u16string& text) {
  for (char16_t unit : text)
    if (unit >= 0xDC80 && unit <= 0xDCFF) return true;
  return false;
}

bool WellFormed(const std::u16string& path) {
  if (path.empty() || path.front() == u'/') return false;
  for (char16_t unit : path)
    if (unit < 0x20 || unit == 0x7F) return false;
  // One closing '/' marks a folder and is taken off; a second one leaves an empty last name, so
  // Album// is refused.
  const std::u16string body = path.back() == u'/' ? path.substr(0, path.size() - 1) : path;
  size_t start = 0;
  for (;;) {
    const size_t end = body.find(u'/', start);
    const std::u16string name = body.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (name.empty() || name == u"." || name == u"..") return false;
    if (end == std::u16string::npos) return true;
    start = end + 1;
  }
}

std::vector<std::u16string> Names(const std::u16string& path) {
  std::vector<std::u16string> names;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// A folder's children, found by name: exactly, else with case ignored.
class ChildIndex {
 public:
  explicit ChildIndex(int32_t folder) {
    const int32_t end = SubtreeEnd(folder);
    // SubtreeEnd steps over what a child holds, so the loop meets direct children only.
    for (int32_t i = folder + 1; i < end; i = SubtreeEnd(i)) {
      children_.push_back(i);
      exact_.emplace(EntryTable[i]->name, i);
    }
  }
  int32_t Find(const std::u16string& name, bool folder) const {
    const auto found = exact_.find(name);
    // An exact match of the wrong kind does not end the search: the scan below may still find a
    // child of the right kind whose name differs in case. It gives the first such child in table
    // order.
    if (found != exact_.end() && (EntryTable[found->second]->isFolder != 0) == folder) return found->second;
    for (int32_t child : children_)
      if ((EntryTable[child]->isFolder != 0) == folder && CompareTextIgnoreCase(EntryTable[child]->name, name.c_str()) == 0)
        return child;
    return -1;
  }

 private:
  std::vector<int32_t> children_;
  std::unordered_map<std::u16string, int32_t> exact_;
};

struct Arrangement {
  std::unordered_map<int32_t, ChildIndex> index;  // by folder
  std::unordered_map<int32_t, std::vector<int32_t>> named;  // by folder: children in file order
  std::vector<bool> taken;                         // by entry

  const ChildIndex& Of(int32_t folder) {
    auto found = index.find(folder);
    if (found == index.end()) found = index.emplace(folder, ChildIndex(folder)).first;
    return found->second;
  }
  // The entry a path names, -1 for none.
  int32_t Match(const std::u16string& path) {
    // The path must not be empty, as its last unit is read. Each name before the last has to be a
    // folder; the last is one only if the path ends in '/'.
    const bool isFolder = path.back() == u'/';
    const std::vector<std::u16string> names = Names(isFolder ? path.substr(0, path.size() - 1) : path);
    int32_t at = 0;
    for (size_t level = 0; level < names.size() && at >= 0; ++level)
      at = Of(at).Find(names[level], level + 1 < names.size() || isFolder);
    return at;
  }
};

// The table written again in pre-order, each folder's children in order.
// The children are taken from the table before it is written: a folder no
// path reached has no index yet, and its place in the table is taken by then.
void Rebuild(Arrangement& arrangement, int32_t* keep) {
  // The pointers are copied first because the table's slots are overwritten in the new order while
  // other records are still to be placed.
  std::vector<Entry*> records(EntryTable, EntryTable + entryCount);
  std::vector<int32_t> oldParent(entryCount);
  std::vector<std::vector<int32_t>> oldChildren(entryCount);
  for (int32_t i = 0; i < entryCount; ++i) {
    oldParent[i] = EntryTable[i]->parent;
    if (i > 0) oldChildren[oldParent[i]].push_back(i);
  }
  std::vector<int32_t> newIndex(entryCount, -1);
  int32_t next = 0;
  // An explicit stack: a deep tree must not exhaust the thread's own.
  std::vector<int32_t> pending{0};
  while (!pending.empty()) {
    const int32_t old = pending.back();
    pending.pop_back();
    newIndex[old] = next;
    EntryTable[next] = records[old];
    // A folder is placed before its children are pushed, so its new index is known here.
    EntryTable[next]->parent = old == 0 ? oldParent[0] : newIndex[oldParent[old]];
    ++next;
    if (!records[old]->isFolder) continue;
    std::vector<int32_t> order = arrangement.named[old];
    for (int32_t child : oldChildren[old])
      if (!arrangement.taken[child]) order.push_back(child);
    // Pushed backwards so that the first child is popped first, and its whole subtree before the
    // next child. With children 1, 2, 3 of which 3 and 1 are named in that order, the new order is
    // 3, 1, 2.
    for (auto child = order.rbegin(); child != order.rend(); ++child) pending.push_back(*child);
  }
  if (keep && *keep >= 0 && *keep < entryCount) *keep = newIndex[*keep];
}
}  // namespace

int32_t ReadFileBytes(const char16_t* path, std::string* bytes, FsFailure* failure) {
  bytes->clear();
  FileHandle file = fileServices->OpenRead(path);
  if (!file) {
    fileServices->LastFailure(failure);
    return 0;
  }
  char chunk[65536];
  uint32_t got = 0;
  int32_t read = 1;
  // Reading stops once the limit is passed. A file over it still leaves more bytes than the limit,
  // and by that ReadOrderFile turns it away.
  while (bytes->size() <= kLargestOrderFile) {
    if (!fileServices->ReadFile(file, chunk, sizeof chunk, &got)) {
      fileServices->LastFailure(failure);
      read = 0;
      break;
    }
    if (got == 0) break;
    bytes->append(chunk, got);
  }
  fileServices->CloseFile(file);
  return read;
}

std::string OrderFileText() {
  std::string text = std::string(kOrderFileHeading) + "\n";
  for (int32_t i = 1; i < entryCount; ++i) text += EncodeName(PathBelowRoot(i)) + "\n";
  return text + kOrderFileEnd + "\n";
}

OrderFileState ReadOrderFile(std::string_view bytes, std::vector<std::u16string>* paths, int32_t* badLine) {
  paths->clear();
  *badLine = 0;
  if (bytes.size() > kLargestOrderFile) return OrderFileState::NotAnOrderFile;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  int32_t number = 0;
  bool ended = false;
  // The LF that closes the end line leaves nothing behind and so makes no further line. A blank
  // line after it does, and counts as damage.
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++number;
    if (number == 1) {
      if (line != kOrderFileHeading) return OrderFileState::NotAnOrderFile;
      continue;
    }
    if (line == kOrderFileEnd && !ended) {
      ended = true;
      continue;
    }
    const std::u16string path = DecodeName(std::string(line));
    if (ended || HoldsNonUtf8(path) || !WellFormed(path)) {
      *badLine = number;
      paths->clear();
      return OrderFileState::Damaged;
    }
    paths->push_back(path);
  }
  if (number == 0) return OrderFileState::NotAnOrderFile;
  // With no end line, the number of the line that should have followed is reported: a heading and
  // two paths give 4.
  if (!ended) {
    *badLine = number + 1;
    paths->clear();
    return OrderFileState::Damaged;
  }
  return OrderFileState::Read;
}

void ApplyOrderPaths(const std::vector<std::u16string>& paths, std::vector<std::u16string>* unmatched,
                     int32_t* keep) {
  unmatched->clear();
  if (entryCount <= 1) {
    *unmatched = paths;
    return;
  }
  Arrangement arrangement;
  arrangement.taken.assign(entryCount, false);
  for (const std::u16string& path : paths) {
    const int32_t entry = arrangement.Match(path);
    // 0 would be the root, which has no place among siblings, so it counts as unmatched like -1.
    if (entry <= 0) {
      unmatched->push_back(path);
      continue;
    }
    if (arrangement.taken[entry]) continue;  // named twice: the first place holds
    arrangement.taken[entry] = true;
    // Grouped by parent, so only the order within a folder matters: the paths B/2, A/1, B/1 give B
    // the order 2, 1.
    arrangement.named[EntryTable[entry]->parent].push_back(entry);
  }
  Rebuild(arrangement, keep);
}
