/*
 * Keeps whole drives in one map from full path to node and offers them through a table of
 * file-service functions. A path is looked up in the map, while the order of a listing comes from
 * the list of names in the parent node, so each change has to keep both in step. Creating and
 * copying go through Place, removal through Unlink, moves through MayMove and then Rename. Calls
 * that may be cut off ask MayChange last, once nothing else stands against them. The state is
 * shared by the whole program, so one MemoryDrives at a time owns it; only the last failure reason
 * is kept per thread.
 */
#include "tests/support/memory_fs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/name_codec.h"

namespace qelvo::test {
namespace {

// A file or folder. The node doesn't know its own path, which is its key in nodes; children holds
// bare names, and a child is found by joining the folder's path, "/" and the name.
struct Node {
  bool folder;
  std::string bytes;
  EntryInfo info;
  std::vector<std::u16string> children;  // names, in the order they were made
};

// Keyed by full path without a "/" at the end. A std::map leaves pointers to its other elements
// valid when one is added or erased, which Place relies on when it holds the parent while adding
// the child.
std::map<std::u16string, Node> nodes;
const FileServices* before = nullptr;
// Counts only changes that MayChange let through; a call refused for another reason leaves it
// alone.
int changes = 0;
int cutAfter = -1;  // -1: never cut
// Set by Fail and Done and read by LastFailure. One per thread, so a worker's failure can't
// replace the reason another thread is about to ask for.
thread_local FsError lastReason = FsError::None;

// Returns 0 so that a caller can record the reason and fail in one statement; functions that
// answer something else put their own value after a comma.
int Fail(FsError reason) {
  lastReason = reason;
  return 0;
}
int Done() {
  lastReason = FsError::None;
  return 1;
}

// Brings a path to the form used as a key: "/m/a/" becomes "/m/a", while "/" alone stays.
std::u16string Clean(const char16_t* path) {
  std::u16string p(path);
  while (p.size() > 1 && p.back() == u'/') p.pop_back();
  return p;
}

// "/m/a" gives "/m"; "/m" gives "/", the node that holds the drives.
std::u16string ParentOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  return slash == 0 || slash == std::u16string::npos ? std::u16string(u"/") : path.substr(0, slash);
}

std::u16string NameOf(const std::u16string& path) { return path.substr(path.rfind(u'/') + 1); }

// The pointer holds until that very entry is erased, so don't keep it across Unlink or Rename of
// the same path.
Node* Find(const std::u16string& path) {
  auto it = nodes.find(path);
  return it == nodes.end() ? nullptr : &it->second;
}

// A change that may go ahead: 0 (Gone) once the drives are cut off.
bool MayChange() {
  // The limit is compared with the running total: with cutAfter 3, the changes numbered 1 to 3
  // pass and the fourth is refused without being counted.
  if (cutAfter >= 0 && changes >= cutAfter) return false;
  ++changes;
  return true;
}

// A new entry at path: its folder must be there, the place free.
int Place(const std::u16string& path, Node node) {
  Node* parent = Find(ParentOf(path));
  if (parent == nullptr || !parent->folder) return Fail(FsError::NotFound);
  if (Find(path) != nullptr) return Fail(FsError::Exists);
  // Asked after the other checks, so that a call which would fail anyway neither uses up a change
  // nor reports Gone.
  if (!MayChange()) return Fail(FsError::Gone);
  parent->children.push_back(NameOf(path));
  nodes[path] = std::move(node);
  return Done();
}

// Takes one entry out of both the map and its parent's list. The entry must exist, and a folder
// must be empty, since nodes below it would stay in the map.
void Unlink(const std::u16string& path) {
  Node* parent = Find(ParentOf(path));
  auto& children = parent->children;
  children.erase(std::find(children.begin(), children.end(), NameOf(path)));
  nodes.erase(path);
}

// Moves path and everything below it to to (free, its folder there).
void Rename(const std::u16string& from, const std::u16string& to) {
  // Collected first and put back after the loop, so that the loop can't meet entries already under
  // their new path.
  std::vector<std::pair<std::u16string, Node>> moved;
  for (auto it = nodes.begin(); it != nodes.end();) {
    // The added "/" keeps neighbours out: moving "/m/a" takes "/m/a/x" but not "/m/ab".
    if (it->first == from || it->first.rfind(from + u"/", 0) == 0) {
      // Only the front of the path changes: from "/m/a" to "/n/b", "/m/a/x" becomes "/n/b" plus
      // "/x". The lists of children hold bare names and need no change.
      moved.emplace_back(to + it->first.substr(from.size()), std::move(it->second));
      it = nodes.erase(it);
    } else {
      ++it;
    }
  }
  auto& children = Find(ParentOf(from))->children;
  children.erase(std::find(children.begin(), children.end(), NameOf(from)));
  // The name goes to the end of the list, even for a rename within one folder, so a moved entry is
  // listed last.
  Find(ParentOf(to))->children.push_back(NameOf(to));
  for (auto& [path, node] : moved) nodes[path] = std::move(node);
}

// A snapshot of a listing taken by FindFirst; entries made or removed during the search don't show
// in it. FindClose frees it.
struct Search {
  std::vector<FindData> entries;
  size_t next;
};

FindData Entry(const std::u16string& name, bool folder) {
  FindData data{};
  data.attributes = folder ? kFileAttributeDirectory : 0;
  CopyText(data.name, kMaxName, name.c_str());
  return data;
}

FindHandle FindFirst(const char16_t* pattern, FindData* data) {
  std::u16string folder(pattern);
  if (folder.size() < 4 || folder.substr(folder.size() - 4) != u"/*.*") return Fail(FsError::NotFound), nullptr;
  folder = Clean(folder.substr(0, folder.size() - 4).c_str());
  const Node* node = Find(folder);
  if (node == nullptr || !node->folder) return Fail(FsError::NotFound), nullptr;
  // FindFirst hands out entry 0 itself, so FindNext starts at 1. Even an empty folder yields "."
  // and "..".
  auto* search = new Search{{Entry(u".", true), Entry(u"..", true)}, 1};
  for (const std::u16string& name : node->children)
    search->entries.push_back(Entry(name, Find(folder + u"/" + name)->folder));
  *data = search->entries[0];
  Done();
  return search;
}

int FindNext(FindHandle handle, FindData* data) {
  auto* search = static_cast<Search*>(handle);
  // The end of the listing returns 0 with the reason None, which lets a caller tell it from a
  // failure.
  lastReason = FsError::None;
  if (search->next >= search->entries.size()) return 0;
  *data = search->entries[search->next++];
  return 1;
}

void FindClose(FindHandle handle) { delete static_cast<Search*>(handle); }

uint32_t GetAttributes(const char16_t* path) {
  const Node* node = Find(Clean(path));
  if (node == nullptr) return Fail(FsError::NotFound), kInvalidFileAttributes;
  Done();
  // A file with no attribute bits reads as kAttributeArchive, so the answer for a file is never 0;
  // a folder always carries the directory bit.
  const uint32_t kept = node->info.hasAttributes ? node->info.attributes : 0;
  return node->folder ? (kept | kFileAttributeDirectory) : (kept ? kept : kAttributeArchive);
}

// Every new entry gets the same fixed time, so results don't depend on the clock. The size is
// taken from node.bytes because the parameter has been moved from by then.
Node NewNode(bool folder, std::string bytes = {}) {
  Node node{folder, std::move(bytes), EntryInfo{}, {}};
  node.info.modified = 1'700'000'000'000'000'000;
  node.info.hasAttributes = 1;
  node.info.size = node.bytes.size();
  return node;
}

int CreateFolder(const char16_t* path) { return Place(Clean(path), NewNode(true)); }
int CreateEmptyFile(const char16_t* path) { return Place(Clean(path), NewNode(false)); }
int WriteNewFile(const char16_t* path, const void* data, uint32_t size) {
  return Place(Clean(path), NewNode(false, std::string(static_cast<const char*>(data), size)));
}
// In pieces of a few bytes, so that a source is read across many calls.
int WriteNewFileFrom(const char16_t* path, const ByteSource* source) {
  std::string bytes;
  char piece[7];
  // Reads until the source returns 0: 20 bytes from a source that fills each piece come as 7, 7
  // and 6. The source is used up before Place checks the path, so it is drained even when the
  // place is taken.
  for (uint32_t size; (size = source->read(source->context, piece, sizeof piece)) > 0;) bytes.append(piece, size);
  return Place(Clean(path), NewNode(false, std::move(bytes)));
}

int RemoveFolder(const char16_t* path) {
  const std::u16string p = Clean(path);
  const Node* node = Find(p);
  if (node == nullptr) return Fail(FsError::NotFound);
  // A drive's parent is "/", so drives themselves can't be removed.
  if (!node->folder || ParentOf(p) == u"/") return Fail(FsError::ReadOnly);
  if (!node->children.empty()) return Fail(FsError::Exists);
  if (!MayChange()) return Fail(FsError::Gone);
  Unlink(p);
  return Done();
}

int DeleteOneFile(const char16_t* path) {
  const std::u16string p = Clean(path);
  const Node* node = Find(p);
  if (node == nullptr) return Fail(FsError::NotFound);
  if (node->folder) return Fail(FsError::ReadOnly);
  if (!MayChange()) return Fail(FsError::Gone);
  Unlink(p);
  return Done();
}

std::u16string DriveOf(const std::u16string& path) { return path.substr(0, path.find(u'/', 1)); }

// What a move from from to to needs; 1 when it may go ahead.
int MayMove(const std::u16string& from, const std::u16string& to, bool replacing) {
  const Node* node = Find(from);
  const Node* parent = Find(ParentOf(to));
  if (node == nullptr || parent == nullptr || !parent->folder) return Fail(FsError::NotFound);
  // A folder can't go into itself: "/m/a" to "/m/a/b" would leave the moved entries without a
  // parent.
  if (to.rfind(from + u"/", 0) == 0) return Fail(FsError::Other);
  const Node* there = Find(to);
  // Even when replacing, only a file may take the place of a file.
  if (there != nullptr && (!replacing || there->folder || node->folder)) return Fail(FsError::Exists);
  // A move counts as one change, the removal of a replaced file included.
  if (!MayChange()) return Fail(FsError::Gone);
  return 1;
}

int MoveOneFile(const char16_t* from, const char16_t* to) {
  const std::u16string f = Clean(from), t = Clean(to);
  if (DriveOf(f) != DriveOf(t)) return Fail(FsError::Other);
  if (!MayMove(f, t, false)) return 0;
  Rename(f, t);
  return Done();
}

// As a drive that refuses to move without replacing: a file at to is
// replaced, so that a caller breaking the port's promise loses it in tests.
int MoveIntoOwnFolder(const char16_t* from, const char16_t* to) {
  const std::u16string f = Clean(from), t = Clean(to);
  if (DriveOf(f) != DriveOf(t)) return Fail(FsError::Other);
  if (!MayMove(f, t, true)) return 0;
  // Rename expects a free place; without this the folder would list the name twice.
  if (Find(t) != nullptr) Unlink(t);
  Rename(f, t);
  return Done();
}

// Has no check of the drives, so unlike the two moves above it also moves from one drive to
// another.
int MoveFileReplace(const char16_t* from, const char16_t* to) {
  const std::u16string f = Clean(from), t = Clean(to);
  if (!MayMove(f, t, true)) return 0;
  if (Find(t) != nullptr) Unlink(t);
  Rename(f, t);
  return Done();
}

int CopyOneFile(const char16_t* from, const char16_t* to) {
  const Node* node = Find(Clean(from));
  if (node == nullptr) return Fail(FsError::NotFound);
  if (node->folder) return Fail(FsError::ReadOnly);
  // The copy keeps the source's time and attributes along with its bytes.
  Node copy = *node;
  return Place(Clean(to), std::move(copy));
}

int QueryFreeSpace(const char16_t* path, uint64_t* available, uint64_t* total) {
  if (Find(DriveOf(Clean(path))) == nullptr) return Fail(FsError::NotFound);
  *available = uint64_t{1} << 30;
  *total = uint64_t{1} << 31;
  return Done();
}

// Holds its own copy of the bytes, so a later change or deletion of the file doesn't disturb a
// reader.
struct OpenFile {
  std::string bytes;
  size_t position;
};

FileHandle OpenRead(const char16_t* path) {
  const Node* node = Find(Clean(path));
  if (node == nullptr || node->folder) return Fail(FsError::NotFound), nullptr;
  Done();
  return new OpenFile{node->bytes, 0};
}

int ReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
  auto* open = static_cast<OpenFile*>(file);
  // The inner min keeps the subtraction from wrapping when the position is past the end. With 10
  // bytes, a read of 7 at position 8 gives 2, and at position 15 gives 0; both succeed.
  const size_t count = std::min<size_t>(size, open->bytes.size() - std::min(open->position, open->bytes.size()));
  if (count > 0) std::memcpy(buffer, open->bytes.data() + open->position, count);
  open->position += count;
  if (got) *got = static_cast<uint32_t>(count);
  return Done();
}

int SeekFile(FileHandle file, int64_t offset, int fromEnd) {
  auto* open = static_cast<OpenFile*>(file);
  const int64_t position = (fromEnd ? static_cast<int64_t>(open->bytes.size()) : 0) + offset;
  // A position before the start fails and leaves the old one in place; one past the end is
  // accepted and reads as empty.
  if (position < 0) return Fail(FsError::Other);
  open->position = static_cast<size_t>(position);
  return Done();
}

void CloseFile(FileHandle file) { delete static_cast<OpenFile*>(file); }

char16_t Separator() { return u'/'; }
// Judges the text alone: "/m" and "/m/" are roots, "/" and "/m/a" are not, whether or not the
// drive exists.
int IsDriveRoot(const char16_t* path) {
  const std::u16string p = Clean(path);
  return p.size() > 1 && p.find(u'/', 1) == std::u16string::npos;
}
int IsSystemDrive(const char16_t*) { return 0; }
int SameDrive(const char16_t* a, const char16_t* b) { return DriveOf(Clean(a)) == DriveOf(Clean(b)); }

int FlushToDisk(const char16_t* path) { return Find(Clean(path)) != nullptr ? Done() : Fail(FsError::NotFound); }
int SettleEntries(const char16_t* path) { return Find(DriveOf(Clean(path))) != nullptr ? Done() : Fail(FsError::NotFound); }

void LastFailure(FsFailure* failure) {
  failure->reason = lastReason;
  CopyText(failure->systemText, kMaxPath, lastReason == FsError::None ? u"" : u"memory drive refused");
}

int KeepsWriteOrder(const char16_t*) { return Done(); }
int ListsWriteOrder(const char16_t*) { return Done(); }

int ReadEntryInfo(const char16_t* path, EntryInfo* info) {
  const Node* node = Find(Clean(path));
  if (node == nullptr) return Fail(FsError::NotFound);
  *info = node->info;
  // Taken from the bytes at the time of asking, so the size stored in info need not be kept up to
  // date.
  info->size = node->folder ? 0 : node->bytes.size();
  return Done();
}

int ApplyEntryInfo(const char16_t* path, const EntryInfo* info) {
  Node* node = Find(Clean(path));
  if (node == nullptr) return Fail(FsError::NotFound);
  node->info.modified = info->modified;
  // Without hasAttributes the old bits stay; bits outside kEntryAttributes are dropped. The size
  // given by the caller is ignored.
  if (info->hasAttributes) node->info.attributes = info->attributes & kEntryAttributes;
  return Done();
}

int ClusterSize(const char16_t*, uint32_t* bytes) {
  *bytes = 4096;
  return Done();
}

int DescribeDirectory(const char16_t* path, DirectoryGeometry* geometry) {
  if (Find(Clean(path)) == nullptr) return Fail(FsError::NotFound);
  *geometry = DirectoryGeometry{};
  return Done();
}

const FileServices memoryServices = {
    .FindFirst = FindFirst,
    .FindNext = FindNext,
    .FindClose = FindClose,
    .GetAttributes = GetAttributes,
    .CreateFolder = CreateFolder,
    .CreateEmptyFile = CreateEmptyFile,
    .WriteNewFile = WriteNewFile,
    .WriteNewFileFrom = WriteNewFileFrom,
    .WriteNewFileFromBeforeSettle = WriteNewFileFrom,
    .RemoveFolder = RemoveFolder,
    .DeleteOneFile = DeleteOneFile,
    .MoveOneFile = MoveOneFile,
    .MoveIntoOwnFolder = MoveIntoOwnFolder,
    .CopyOneFile = CopyOneFile,
    .MoveFileReplace = MoveFileReplace,
    .QueryFreeSpace = QueryFreeSpace,
    .OpenRead = OpenRead,
    .ReadFile = ReadFile,
    .SeekFile = SeekFile,
    .CloseFile = CloseFile,
    .Separator = Separator,
    .IsDriveRoot = IsDriveRoot,
    .IsSystemDrive = IsSystemDrive,
    .SameDrive = SameDrive,
    .FlushToDisk = FlushToDisk,
    .SettleEntries = SettleEntries,
    .LastFailure = LastFailure,
    .KeepsWriteOrder = KeepsWriteOrder,
    .ListsWriteOrder = ListsWriteOrder,
    .ReadEntryInfo = ReadEntryInfo,
    .ApplyEntryInfo = ApplyEntryInfo,
    .ClusterSize = ClusterSize,
    .DescribeDirectory = DescribeDirectory,
};

// Lists a folder before what it holds, depth first. folder is the full path used for lookups,
// prefix the part shown: for "/m" and "A/x", the inner call gets "/m/A" and "A/".
void Walk(const std::u16string& folder, const std::u16string& prefix,
          std::vector<std::pair<std::string, std::string>>* out) {
  for (const std::u16string& name : Find(folder)->children) {
    const Node* node = Find(folder + u"/" + name);
    if (node->folder) {
      out->emplace_back(EncodeName(prefix + name) + "/", "");
      Walk(folder + u"/" + name, prefix + name + u"/", out);
    } else {
      out->emplace_back(EncodeName(prefix + name), node->bytes);
    }
  }
}

}  // namespace

// Starts from a clean state, since nodes and the counters outlive each MemoryDrives. Drives are
// given as "/m" and entered in the list of "/" as "m".
MemoryDrives::MemoryDrives(const std::vector<std::string>& drives) {
  nodes.clear();
  changes = 0;
  cutAfter = -1;
  nodes[u"/"] = NewNode(true);
  for (const std::string& drive : drives) {
    nodes[DecodeName(drive)] = NewNode(true);
    nodes[u"/"].children.push_back(NameOf(DecodeName(drive)));
  }
  before = fileServices;
  fileServices = &memoryServices;
}

MemoryDrives::~MemoryDrives() {
  fileServices = before;
  nodes.clear();
}

void MemoryDrives::Fill(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::u16string base = DecodeName(folder);
  for (const auto& [path, bytes] : entries) {
    const bool isFolder = path.back() == '/';
    const std::u16string full = base + u"/" + DecodeName(isFolder ? path.substr(0, path.size() - 1) : path);
    // Goes past Place, so filling neither counts as a change nor can be cut off. The folder must
    // already exist, so entries have to name a folder before its contents.
    Find(ParentOf(full))->children.push_back(NameOf(full));
    nodes[full] = NewNode(isFolder, bytes);
  }
}

std::vector<std::pair<std::string, std::string>> MemoryDrives::Listing(const std::string& folder) const {
  std::vector<std::pair<std::string, std::string>> out;
  // An unknown folder gives an empty list, the same as an empty one.
  if (Find(DecodeName(folder)) != nullptr) Walk(DecodeName(folder), u"", &out);
  return out;
}

// Looks the path up without Clean, so a folder is asked for without a "/" at its end.
bool MemoryDrives::Exists(const std::string& path) const { return Find(DecodeName(path)) != nullptr; }
// count is a total since the drives were installed, not a number still to come: after 5 changes, 7
// lets 2 more through.
void MemoryDrives::CutAfterChanges(int count) { cutAfter = count; }
void MemoryDrives::Uncut() { cutAfter = -1; }
int MemoryDrives::Changes() const { return changes; }

}  // namespace qelvo::test
