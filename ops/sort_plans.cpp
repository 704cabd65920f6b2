/*
 * Works out new orders for a folder's children and moves nothing. A plan lists positions into
 * children, first to last, from the tags, times, playlist or chance it draws on; PlannedPlaces
 * runs one and turns the list round, so that each child finds its own place. Positions splits
 * files from folders for the plans that treat them apart.
 */
#include "ops/sort_plans.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "model/entry_table.h"
#include "ops/playlist_order.h"
#include "platform/fs.h"
#include "tags/audio_tags.h"

namespace {
using Order = std::vector<int32_t>;  // positions into children, in their new order

bool IsFolder(const std::vector<int32_t>& children, int32_t at) { return EntryTable[children[at]]->isFolder != 0; }

Order Positions(const std::vector<int32_t>& children, bool folders) {
  Order positions;
  for (int32_t at = 0; at < static_cast<int32_t>(children.size()); ++at)
    if (IsFolder(children, at) == folders) positions.push_back(at);
  return positions;
}

}  // namespace

std::vector<int32_t> TrackPlan(const std::vector<int32_t>& children, bool ascending, FileNameOrder byName) {
  struct Tagged {
    int32_t at;
    TrackNumber number;
  };
  std::vector<Tagged> tagged;
  Order untagged;
  for (int32_t at : Positions(children, false)) {
    const TrackNumber number = ReadAudioTrack(children[at]);
    // Without a track number the file counts as untagged, even if it has a disc number.
    if (number.track > 0) {
      tagged.push_back({at, number});
    } else {
      untagged.push_back(at);
    }
  }
  std::stable_sort(tagged.begin(), tagged.end(), [ascending](const Tagged& x, const Tagged& y) {
    // The disc decides before the track: disc 1 track 12 comes before disc 2 track 1. Descending
    // swaps the operands instead of reversing the result, so files with equal numbers keep their
    // order both ways.
    const auto a = std::pair(x.number.disc, x.number.track);
    const auto b = std::pair(y.number.disc, y.number.track);
    return ascending ? a < b : b < a;
  });
  std::stable_sort(untagged.begin(), untagged.end(),
                   [&](int32_t x, int32_t y) { return byName(children[x], children[y]) < 0; });
  Order order;
  for (const Tagged& file : tagged) order.push_back(file.at);
  order.insert(order.end(), untagged.begin(), untagged.end());
  const Order folders = Positions(children, true);
  order.insert(order.end(), folders.begin(), folders.end());
  return order;
}

std::vector<int32_t> TimePlan(const std::vector<int32_t>& children, bool ascending, FileNameOrder) {
  struct Timed {
    int32_t at;
    bool known;
    int64_t modified;
  };
  std::vector<Timed> timed;
  for (int32_t at = 0; at < static_cast<int32_t>(children.size()); ++at) {
    char16_t path[kMaxPath];
    EntryInfo info{};
    const bool known = BuildEntryPath(children[at], path) && fileServices->ReadEntryInfo(path, &info);
    timed.push_back({at, known, info.modified});
  }
  std::stable_sort(timed.begin(), timed.end(), [ascending](const Timed& x, const Timed& y) {
    // Tested before the direction, so that unreadable times go last in a descending sort too.
    if (x.known != y.known) return x.known;
    return ascending ? x.modified < y.modified : y.modified < x.modified;
  });
  Order order;
  for (const Timed& child : timed) order.push_back(child.at);
  return order;
}

std::vector<int32_t> RandomPlan(const std::vector<int32_t>& children, bool, FileNameOrder) {
  std::random_device source;
  std::mt19937 generator(source());
  Order order(children.size());
  for (bool folders : {false, true}) {
    const Order places = Positions(children, folders);
    Order shuffled = places;
    std::shuffle(shuffled.begin(), shuffled.end(), generator);
    // Only places of one kind trade: with file, folder, file the places 0 and 2 may come out as 2
    // and 0, and the folder keeps place 1.
    for (size_t i = 0; i < places.size(); ++i) order[places[i]] = shuffled[i];
  }
  return order;
}

std::vector<int32_t> PlaylistPlan(const std::vector<int32_t>& children, bool, FileNameOrder) {
  const std::vector<int32_t> listed = PlaylistOrder(children);
  std::vector<bool> placed(children.size(), false);
  Order order;
  for (int32_t child : listed) {
    // Relies on PlaylistOrder naming only members of children, each once; otherwise the order
    // would not hold every position exactly once.
    const auto at = std::find(children.begin(), children.end(), child) - children.begin();
    placed[at] = true;
    order.push_back(static_cast<int32_t>(at));
  }
  for (bool folders : {false, true})
    for (int32_t at : Positions(children, folders))
      if (!placed[at]) order.push_back(at);
  return order;
}

std::vector<int32_t> PlannedPlaces(const std::vector<int32_t>& children, SortPlan plan, bool ascending,
                                   FileNameOrder byName) {
  const Order order = plan(children, ascending, byName);
  std::vector<int32_t> places(children.size());
  // Turns the order round: {2, 0, 1} gives the places {1, 2, 0}. A plan has to list every position
  // once, since one left out would keep place 0, the first child's.
  for (size_t place = 0; place < order.size(); ++place) places[order[place]] = static_cast<int32_t>(place);
  return places;
}
