#include "app/workers/list_years.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "app/widgets.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "app/view/list_columns.h"
#include "ops/file_track.h"
#include "ops/folder_year.h"
#include "tags/audio_tags.h"

namespace {
using Clock = std::chrono::steady_clock;
// How often a reading shows what it has read and asks where the view is.
constexpr auto kShowEvery = std::chrono::milliseconds(25);

// The reading that may show and keep its years; any other one stops. Held
// while a reading keeps years, so that none is kept once StopListYears has
// returned (a worker started then has the table to itself).
std::recursive_mutex keeping;
std::atomic<uint64_t> currentReading{0};

// The worker reads paths only: the table may change or go while it waits
// for the drive, and is touched on the user-interface thread alone.
struct YearRead {
  int32_t row, folder, file;  // a track's read: folder and file are both the row's file
  const Entry* folderRecord;  // the records the indices stood for at the fill
  const Entry* fileRecord;
  std::u16string path;  // empty when it did not fit
  int32_t format;
  char16_t year[5];  // the file's year before the read, then after it
  bool track;        // the file's track number is read, not a folder's year
  int32_t trackNumber;
};

struct YearReading {
  uint64_t reading;
  std::vector<YearRead> reads;
  YearReadOrder order;
  std::vector<int32_t> ready;  // read and not shown yet
};

bool StillListed(const YearRead& read, int32_t rows) {
  return read.folder < entryCount && read.file < entryCount && EntryTable[read.folder] == read.folderRecord &&
         EntryTable[read.file] == read.fileRecord && read.row < rows && widgetServices->ListRowParam(read.row) == read.folder;
}

// On the user-interface thread.
void ShowReadYears(void* context) {
  auto* reading = static_cast<YearReading*>(context);
  // Asking first carries out the list calls queued before this one (a fill).
  const int32_t rows = widgetServices->ListRowCount();
  {
    std::lock_guard<std::recursive_mutex> lock(keeping);
    for (const int32_t at : reading->ready) {
      if (reading->reading != currentReading.load() || busy.load() != 0) break;
      const YearRead& read = reading->reads[static_cast<size_t>(at)];
      if (!StillListed(read, rows)) continue;
      if (read.track) {
        KeepFileTrack(read.file, read.trackNumber);
        const int32_t track = LoadFileTrack(read.file);
        if (track <= 0) continue;
        char16_t text[16];
        FormatText(text, 16, u"%i", track);
        widgetServices->ListSetText(read.row, kTrackColumn, text);
        continue;
      }
      KeepFolderYear(read.folder, read.file, read.year);
      widgetServices->ListSetText(read.row, 1, EntryTable[read.folder]->year);
    }
  }
  reading->ready.clear();
  MoveYearReadView(&reading->order, widgetServices->ListTopRow(), widgetServices->ListRowsPerPage());
}

bool InView(const YearReadOrder& order, int32_t row) {
  return row >= order.top && row - order.top < order.perPage;
}

uint32_t ReadYears(intptr_t parameter) {
  std::unique_ptr<YearReading> reading(reinterpret_cast<YearReading*>(parameter));
  Clock::time_point shown = Clock::now();
  for (;;) {
    if (reading->reading != currentReading.load()) return 0;
    const int32_t next = NextYearRead(&reading->order);
    if (next < 0) break;
    YearRead& read = reading->reads[static_cast<size_t>(next)];
    if (read.track)
      read.trackNumber = ReadAudioTrackAt(read.path.c_str(), read.format).track;
    else
      ReadAudioYearAt(read.path.c_str(), read.format, read.year);
    reading->ready.push_back(next);
    const bool viewComplete = InView(reading->order, read.row) && !YearsLeftInView(reading->order);
    if (viewComplete || Clock::now() - shown >= kShowEvery) {
      widgetServices->CallOnUiThread(ShowReadYears, reading.get());
      shown = Clock::now();
    }
  }
  if (!reading->ready.empty()) widgetServices->CallOnUiThread(ShowReadYears, reading.get());
  return 0;
}
}  // namespace

void ReadListYearsLater(const std::vector<ListedFolder>& rows) {
  auto reading = std::make_unique<YearReading>();
  reading->reading = currentReading.load();
  reading->reads.reserve(rows.size());
  std::vector<int32_t> order;
  order.reserve(rows.size());
  char16_t path[kMaxPath];
  for (const ListedFolder& listed : rows) {
    const int32_t file = listed.track ? listed.folder : FolderYearFile(listed.folder);
    if (!BuildEntryPath(file, path)) path[0] = 0;
    YearRead read{listed.row, listed.folder, file, EntryTable[listed.folder], EntryTable[file],
                  path, AudioFormatOfName(EntryTable[file]->name), {}, listed.track, 0};
    CopyText(read.year, 5, EntryTable[file]->year);
    reading->reads.push_back(std::move(read));
    order.push_back(listed.row);
  }
  StartYearReadOrder(&reading->order, std::move(order), widgetServices->ListTopRow(), widgetServices->ListRowsPerPage());
  widgetServices->StartDetachedWorker(ReadYears, reinterpret_cast<intptr_t>(reading.release()));
}

void StopListYears() {
  std::lock_guard<std::recursive_mutex> lock(keeping);
  currentReading.fetch_add(1);
}

void StartYearReadOrder(YearReadOrder* order, std::vector<int32_t> rows, int32_t top, int32_t perPage) {
  order->rows = std::move(rows);
  order->done.assign(order->rows.size(), 0);
  order->top = order->perPage = -1;
  MoveYearReadView(order, top, perPage);
}

void MoveYearReadView(YearReadOrder* order, int32_t top, int32_t perPage) {
  top = std::max(0, top);
  perPage = std::max(0, perPage);
  if (top == order->top && perPage == order->perPage) return;
  order->top = top;
  order->perPage = perPage;
  const auto first = order->rows.begin();
  order->inView = static_cast<size_t>(std::lower_bound(first, order->rows.end(), top) - first);
  order->viewEnd =
      static_cast<size_t>(std::lower_bound(first, order->rows.end(), int64_t{top} + perPage) - first);
  order->below = order->viewEnd;
  order->above = static_cast<int64_t>(order->inView) - 1;
}

int32_t NextYearRead(YearReadOrder* order) {
  const auto take = [order](size_t at) {
    order->done[at] = 1;
    return static_cast<int32_t>(at);
  };
  while (order->inView < order->viewEnd && order->done[order->inView]) ++order->inView;
  if (order->inView < order->viewEnd) return take(order->inView);
  while (order->below < order->rows.size() && order->done[order->below]) ++order->below;
  if (order->below < order->rows.size()) return take(order->below);
  while (order->above >= 0 && order->done[static_cast<size_t>(order->above)]) --order->above;
  if (order->above >= 0) return take(static_cast<size_t>(order->above));
  return -1;
}

bool YearsLeftInView(const YearReadOrder& order) {
  for (size_t at = order.inView; at < order.viewEnd; ++at)
    if (!order.done[at]) return true;
  return false;
}
