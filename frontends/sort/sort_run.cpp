/*
 * Runs the application's own load and save commands against a window held in memory. The order of
 * calls is StartSortProgram, RunSortOnce, EndSortProgram. Commands hand work to workers, and
 * WaitUntilIdle then stands in for the message loop until they are done; the outcome is read from
 * shared state such as entryCount, lastSaveCheck and sortConsole. uiMutex guards that state and is
 * released before each wait. Sorting changes the entry table in memory, and SaveAndCheck then has
 * the new order written.
 */
#include "frontends/sort/sort_run.h"

#include "app/player_limits.h"
#include "ops/player_profiles.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "app/order_state.h"
#include "app/texts.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/workers/save_outcome.h"
#include "frontends/common/memory_window.h"
#include "frontends/common/worker_registry.h"
#include "frontends/sort/sort_console.h"
#include "frontends/sort/sort_texts.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/batch_sort.h"
#include "ops/folder_sort.h"
#include "ops/playlist_order.h"
#include "ops/sort_options.h"
#include "platform/name_codec.h"
#include "platform/text.h"

std::atomic<int32_t> interruptAsked{0};

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
constexpr char16_t kProgram[] = u"qelvo-sort";

// ---- the progress line: standard error, only on a terminal
bool progressShown = false;

void ShowProgressLine(const std::string& text) {
  if (sortConsole.quiet || !isatty(STDERR_FILENO)) return;
  // At most 78 bytes, cut where a UTF-8 character starts.
  size_t length = text.size() < 78 ? text.size() : 78;
  while (length < text.size() && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  // If a two-byte character lies at offsets 77 and 78, text[78] is a continuation byte, so length
  // drops to 77 and the character is left out whole.
  std::string line = text.substr(0, length);
  std::cerr << "\r\033[K" << line << std::flush;
  progressShown = true;
}

void ClearProgressLine() {
  // The flag is set only after a line went to a terminal, so redirected standard error never
  // receives the erase sequence.
  if (!progressShown) return;
  std::cerr << "\r\033[K" << std::flush;
  progressShown = false;
}

// What the window would show: the status text and the worker's bar.
void ShowWorkerProgress() {
  Lock lock(uiMutex);
  // Between two bars the status bar tells the outcome, not progress.
  if (window.bars.empty()) return;
  std::string text = Utf8(window.statusText[0]);
  // Bars with an empty range are skipped, which avoids a division by zero. With a range of 0 to
  // 200, position 50 shows 25%; the 64-bit arithmetic keeps the factor 100 from overflowing.
  for (const MemoryProgressBar& bar : window.bars)
    if (bar.maximum > bar.minimum)
      text += " " + std::to_string(100 * (int64_t{bar.position} - bar.minimum) / (int64_t{bar.maximum} - bar.minimum)) + "%";
  ShowProgressLine(text);
}

// Abort (122) as the user would choose it, when it may be chosen.
void AbortWhenAsked() {
  // The flag stays set, so WaitUntilIdle tries again on each round until the abort command is
  // enabled.
  if (!interruptAsked.load()) return;
  Lock lock(uiMutex);
  if (window.menuEnabled[kCommandAbort - kFirstCommand]) DispatchCommand(kCommandAbort);
}

// Waits until no worker runs and nothing is posted, carrying out what the
// message loop would.
void WaitUntilIdle() {
  for (;;) {
    // No lock is held during the sleep, so other threads can take uiMutex between two rounds.
    WaitForNoWorkers([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      AbortWhenAsked();
      ShowWorkerProgress();
    });
    Lock lock(uiMutex);
    // Each posted load is handled singly and followed by another wait, because handling it may
    // start new work. Idle means no workers and no posted load together.
    if (window.postedLoads == 0) break;
    --window.postedLoads;
    OnLoadMessage();
  }
  ClearProgressLine();
}

std::vector<std::u16string> ToWide(const std::vector<std::string>& list) {
  std::vector<std::u16string> wide;
  for (const std::string& each : list) wide.push_back(DecodeName(each));
  return wide;
}

// ---- the table
// "/" for the root, "/A/b/" below it.
std::string FolderPath(int32_t folder) {
  std::string path = "/";
  // Climbs from the folder to the root, entry 0, putting each name in front: for b inside A the
  // path grows from "/" to "/b/" to "/A/b/".
  for (int32_t at = folder; at > 0; at = EntryTable[at]->parent) path.insert(0, "/" + Utf8(EntryTable[at]->name));
  return path;
}

std::vector<std::string> ChildNames(int32_t folder) {
  std::vector<std::string> names;
  for (int32_t child : ChildrenOf(folder)) names.push_back(Utf8(EntryTable[child]->name));
  return names;
}

// The folder below the root that relative names; -1 for none.
int32_t FindFolder(const std::string& relative) {
  // Starts at the root, so an empty path returns 0, which is a valid folder. Empty parts and "."
  // are skipped, making "A//./b/" the same as "A/b"; ".." is looked up like any other name. Names
  // must match byte for byte.
  int32_t folder = 0;
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    int32_t next = -1;
    for (int32_t child : ChildrenOf(folder))
      if (EntryTable[child]->isFolder && Utf8(EntryTable[child]->name) == part) next = child;
    if (next < 0) return -1;
    folder = next;
  }
  return folder;
}

void PrintBlock(const std::string& path, const std::vector<std::string>& names) {
  std::string block = path + "\n";
  for (const std::string& name : names) block += name + "\n";
  std::cout << block << '\n';
}

// --list: every folder of the subtree, in table order (the drive's order).
void ListSubtree(int32_t start) {
  const int32_t end = SubtreeEnd(start);
  for (int32_t i = start; i < end; ++i)
    if (EntryTable[i]->isFolder) PrintBlock(FolderPath(i), ChildNames(i));
  std::cout << std::flush;
}

// ---- the sort
std::vector<int32_t> KeysOf(SortBy by) {
  // The order of the keys matters: SortOneFolder takes the last one as the sign that the folder is
  // finished.
  switch (by) {
    case SortBy::Name: return {kSortByName};
    case SortBy::Year: return {kSortByYear};
    case SortBy::Both: return {kSortByName, kSortByYear};
    case SortBy::Track: return {kSortByTrack};
    case SortBy::Time: return {kSortByTime};
    case SortBy::Random: return {kSortRandom};
    case SortBy::Playlist: return {kSortByPlaylist};
  }
  return {kSortByName};
}

struct ChangedFolder {
  std::string path;
  std::vector<std::string> names;  // in the new order
};

// Carried through SortEveryFolder as the context pointer. request is borrowed and must be set
// before the walk; before holds one folder at a time and is overwritten at the next.
struct SortWalk {
  const SortRequest* request;
  int32_t visited = 0;
  std::vector<std::string> before;  // the visited folder's names on disk
  std::vector<ChangedFolder> changed;
  bool playlistUnreadable = false;
};

void BeforeFolder(int32_t folder, void* context) {
  auto* walk = static_cast<SortWalk*>(context);
  // Must be taken before the first key sorts the folder, or SortOneFolder would have nothing true
  // to compare with.
  walk->before = ChildNames(folder);
  ++walk->visited;
  ShowProgressLine(Utf8(UiText(kTextStatusSorting)) + " " + std::to_string(walk->visited) + " " + FolderPath(folder));
}

// A folder sorted by one key; by playlist only with a playlist that can be read.
void SortOneFolder(int32_t folder, int32_t key, void* context) {
  auto* walk = static_cast<SortWalk*>(context);
  std::vector<int32_t> children = ChildrenOf(folder);
  if (key == kSortByPlaylist) {
    const int32_t playlist = FirstPlaylist(children);
    // Without a playlist the folder keeps its order and this is no failure. The note is left out
    // for a single entry, which has no order to miss.
    if (playlist < 0) {
      if (walk->request->verbose && children.size() > 1)
        PrintLine(Told(kTextSortCliNoPlaylistIn, DecodeName(FolderPath(folder))));
      return;
    }
    if (!PlaylistReadable(playlist)) {
      // The walk goes on with the other folders, but RunSortOnce ends with 1.
      walk->playlistUnreadable = true;
      char16_t text[kMaxPath + 64];
      FormatText(text, kMaxPath + 64, UiText(kTextPlaylistUnreadable),
                 DecodeName(FolderPath(folder) + Utf8(EntryTable[playlist]->name)).c_str());
      PrintError("qelvo-sort: " + Utf8(text) + "\n");
      return;
    }
  }
  SortFolderInTable(folder, key, {nullptr, nullptr, nullptr, nullptr, &interruptAsked});
  // The last key of a folder decides what changed.
  if (key != KeysOf(walk->request->by).back()) return;
  std::vector<std::string> after = ChildNames(folder);
  // Only a folder whose names changed places is recorded. RunSortOnce skips the save when none is.
  if (after != walk->before) walk->changed.push_back({FolderPath(folder), std::move(after)});
}

void PrintChanged(const std::vector<ChangedFolder>& changed, TextId line, bool withNames) {
  for (const ChangedFolder& folder : changed) {
    PrintLine(Told(line, DecodeName(folder.path)));
    if (!withNames || sortConsole.quiet) continue;
    for (const std::string& name : folder.names) PrintLine("  " + name);
  }
}

// The quick save of start's subtree; the exit status.
int32_t SaveAndCheck(int32_t start, const std::vector<ChangedFolder>& changed, bool verbose) {
  {
    Lock lock(uiMutex);
    // The tree is rebuilt from the sorted table first, then start's item is selected, then the
    // save is dispatched for it.
    RebuildTree(start, 0);
    NoteOrderEdited();
    widgetServices->TreeSelect(EntryTable[start]->treeItem);
    DispatchCommand(kCommandSaveQuick);
  }
  // The lock's scope ends before this call. uiMutex is recursive, so an outer hold would last
  // through the sleeps and keep the workers out.
  WaitUntilIdle();
  Lock lock(uiMutex);
  const SaveCheck check = lastSaveCheck;
  const int32_t count = static_cast<int32_t>(changed.size());
  if (sortConsole.questionRefused) return 1;
  // Tested before PrintChanged so that no folder is reported as sorted when nothing was written.
  if (check.state == kSaveNotWritten) {
    PrintError(Told(kTextSortCliNotWritten, kProgram, window.statusText[0]));
    return 1;
  }
  PrintChanged(changed, kTextSortCliFolderSorted, verbose);
  // Here the order was written, so the folders are listed first, but the read-back disagrees and
  // the status is 1.
  if (check.state == kSaveDiffers) {
    PrintError(Counted(kTextSortCliSummaryDiffers, count, check.differingFolders) + "\n");
    return 1;
  }
  PrintLine(check.state == kSaveVerified ? Counted(kTextSortCliSummary, count, check.comparedFolders)
                                         : Counted(kTextSortCliSummaryNotReadBack, count));
  // A warning or error shown along the way gives 1 even when the read-back agreed.
  return sortConsole.failureTold ? 1 : 0;
}

// Loads the request's path; 0 when the run cannot go on (the user told why).
bool Load(const SortRequest& request) {
  std::error_code error;
  // Makes the path absolute and folds "." and ".." by text alone, without resolving links: from
  // /home, "x/../MUSIC/" becomes "/home/MUSIC/", and the loop below drops the last slash but keeps
  // a bare "/". On an error the path is used as given.
  const std::filesystem::path absolute = std::filesystem::absolute(request.path, error);
  std::string path = error ? request.path : absolute.lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  {
    Lock lock(uiMutex);
    TakeCommandLine(DecodeName(path).c_str());
  }
  WaitUntilIdle();
  Lock lock(uiMutex);
  if (sortConsole.questionRefused) return false;
  // An empty entry table is the sign that loading failed; an interrupt is told apart so that the
  // message gives the right reason.
  if (interruptAsked.load() || entryCount == 0) {
    PrintError(Told(interruptAsked.load() ? kTextSortCliAbortAsked : kTextSortCliNotLoaded, kProgram,
                    DecodeName(path)));
    return false;
  }
  return true;
}
}  // namespace

void StartSortProgram(const SortRequest& request) {
  InstallSortWidgets();
  Lock lock(uiMutex);
  // WatchAndSort comes here before each run, so console, application state and window all start
  // afresh.
  sortConsole = SortConsole{};
  sortConsole.answerYes = request.yes;
  sortConsole.quiet = request.quiet;
  ResetApplicationState();
  ResetMemoryWindow();
  progressBar = 0;
  window.clientWidth = 800;
  window.clientHeight = 600;
  OnCreateMainWindow();  // reads the user's sort options
  OnShowMainWindow();
  // These lines must follow OnCreateMainWindow, which would overwrite them with the user's
  // settings. Defaults come first and explicit options go on top, so --no-settings --numbers gives
  // the defaults with numbers on.
  if (request.noSettings) sortOptions = DefaultSortOptions();
  if (request.numbers) sortOptions.numbers = 1;
  if (request.placement) sortOptions.placement = *request.placement;
  if (request.prefixes) sortOptions.prefixes = ToWide(*request.prefixes);
  if (request.skip) sortOptions.skip = ToWide(*request.skip);
}

// --check: what the sorted tree breaks of the player's profile, one line
// each on standard error (the save then asks before it writes). 1 when
// anything breaks.
int32_t BreaksOfTheProfile(const SortRequest& request, int32_t start) {
  if (request.profile.empty()) return 0;
  // The result can be ignored because ReadSortRequest has already accepted this name.
  ParsePlayerProfile(DecodeName(request.profile).c_str(), &playerSetting.profile);
  const std::vector<PlayerBreak> breaks = LoadedTreeBreaks(start);
  for (const PlayerBreak& each : breaks) PrintError("qelvo-sort: " + Utf8(DescribePlayerBreak(each).c_str()) + "\n");
  return breaks.empty() ? 0 : 1;
}

int32_t RunSortOnce(const SortRequest& request) {
  {
    Lock lock(uiMutex);
    // Clears what an earlier run met; answerYes and quiet stay as StartSortProgram set them.
    sortConsole.questionRefused = false;
    sortConsole.failureTold = false;
    sortConsole.lastQuestion.clear();
    sortConsole.timesAsked = 0;
  }
  if (!Load(request)) return 1;
  const int32_t start = FindFolder(request.only);
  if (start < 0) {
    PrintError(Told(kTextSortCliNoSuchSubfolder, kProgram, DecodeName(request.path), DecodeName(request.only)));
    return 1;
  }
  // Returns before the sort, so the list shows the order as loaded, and --list wins over
  // --dry-run.
  if (request.list) {
    ListSubtree(start);
    return 0;
  }
  SortWalk walk;
  walk.request = &request;
  SortEveryFolder(start, KeysOf(request.by), request.reverse ? 1 : 0, {BeforeFolder, SortOneFolder, &walk},
                  {nullptr, nullptr, nullptr, nullptr, &interruptAsked});
  ClearProgressLine();
  // An interrupted walk may leave the table half sorted, so the run must end before the save.
  if (interruptAsked.load()) {
    PrintError(Told(kTextSortCliAbortAsked, kProgram));
    return 1;
  }
  // The single | evaluates both sides, so the profile is checked even after an unreadable
  // playlist. It runs on the sorted table and before the save, and its 1 also becomes the status
  // of a dry run.
  const int32_t failed = (walk.playlistUnreadable ? 1 : 0) | BreaksOfTheProfile(request, start);
  if (request.dryRun) {
    PrintChanged(walk.changed, kTextSortCliFolderWouldSort, true);
    PrintLine(Counted(kTextSortCliSummaryDryRun, static_cast<int32_t>(walk.changed.size())));
    return failed;
  }
  if (walk.changed.empty()) {
    PrintLine(Utf8(UiText(kTextSortCliNothingToSort)));
    return failed;
  }
  // Both are 0 or 1, so an earlier failure keeps the status at 1 even when the save succeeds.
  return SaveAndCheck(start, walk.changed, request.verbose) | failed;
}

void EndSortProgram() {
  {
    Lock lock(uiMutex);
    // The close request needs the lock, but the wait after it runs without, so that workers can
    // finish.
    OnCloseRequested();
  }
  WaitForNoWorkers();
}
