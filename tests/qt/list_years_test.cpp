// The list's years on a worker: the names show at once, each year as it is
// read, the rows in view first; another folder selected meanwhile stops the
// reading; a sort by year does not wait for the list.
#include <QScrollBar>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_table.h"
#include "app/commands.h"
#include "app/widgets.h"
#include "frontends/qt/gui_thread.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "platform/name_codec.h"
#include "qt_fixture.h"
#include "tests/support/id3_bytes.h"
#include "tests/support/slow_fs.h"

namespace qelvo_test {
namespace {

class ListYearsTest : public WindowTest {
 protected:
  void TearDown() override {
    ReleaseFileOpens();
    WindowTest::TearDown();
    if (slow) RemoveSlowDrive();
  }

  void MakeAlbum(const std::string& folder, const std::string& year) {
    MakeFolder(folder);
    std::ofstream(root / folder / "01 first.mp3", std::ios::binary) << id3::Mp3WithYear(year);
  }

  void InstallDrive() {
    InstallSlowDrive(std::chrono::microseconds(0));
    slow = true;
  }

  // As a click in the tree does.
  void Select(const std::u16string& name) {
    for (int32_t i = 0; i < entryCount; ++i) {
      if (EntryTable[i]->isFolder && EntryTable[i]->name == name) {
        widgetServices->TreeSelect(EntryTable[i]->treeItem);
        return;
      }
    }
    ADD_FAILURE() << "no folder " << EncodeName(name);
  }

  // The files opened below folder, by their album folder's name.
  static std::vector<std::string> AlbumsOpened(const std::string& folder) {
    std::vector<std::string> albums;
    const std::string prefix = "/" + folder + "/";
    for (const std::string& path : OpenedPaths()) {
      const size_t at = path.find(prefix);
      if (at == std::string::npos) continue;
      const std::string rest = path.substr(at + prefix.size());
      albums.push_back(rest.substr(0, rest.find('/')));
    }
    return albums;
  }

  // The rows' names and years, in name order (rows stand in the folder's own order).
  using Listed = std::vector<std::pair<std::string, std::string>>;
  Listed Shown() const {
    const std::vector<std::string> texts = RowTexts();
    const std::vector<std::string> years = RowYears();
    Listed shown;
    for (size_t row = 0; row < texts.size(); ++row) shown.emplace_back(texts[row], years[row]);
    std::sort(shown.begin(), shown.end());
    return shown;
  }

  bool slow = false;
};

TEST_F(ListYearsTest, NamesShowAtOnceAndEachYearWhenItIsRead) {
  MakeAlbum("music/A/Abbey Road", "1969");
  MakeAlbum("music/A/Blue", "1971");
  MakeFile("music/A/notes.txt");
  Load(Root() + "/music");
  InstallDrive();
  HoldFileOpens();
  Select(u"A");
  // The window is back in its event loop with the names while the worker
  // waits for the drive.
  const Listed names = {{"< Abbey Road >", ""}, {"< Blue >", ""}, {"notes.txt", ""}};
  EXPECT_EQ(Shown(), names);
  ASSERT_TRUE(RunUntil([] { return FileOpensWaiting() == 1; }));
  EXPECT_EQ(Shown(), names);
  ReleaseFileOpens();
  qelvo_qt::WaitForAllWorkers();
  const Listed years = {{"< Abbey Road >", "1969"}, {"< Blue >", "1971"}, {"notes.txt", ""}};
  EXPECT_EQ(Shown(), years);
  // Kept as a listing in place keeps them: shown again without a read.
  const size_t opens = OpenedPaths().size();
  widgetServices->TreeSelect(EntryTable[0]->treeItem);
  Select(u"A");
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(Shown(), years);
  EXPECT_EQ(OpenedPaths().size(), opens);
}

TEST_F(ListYearsTest, RowsInViewAreReadFirstAndAScrolledViewNext) {
  constexpr int kAlbums = 200;
  for (int album = 0; album < kAlbums; ++album) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d", album);
    MakeAlbum(std::string("music/many/") + name, std::to_string(1900 + album % 100));
  }
  Load(Root() + "/music");
  InstallDrive();
  HoldFileOpens();
  Select(u"many");
  ASSERT_TRUE(RunUntil([] { return FileOpensWaiting() == 1; }));
  const int perPage = widgetServices->ListRowsPerPage();
  ASSERT_GT(perPage, 2);
  ASSERT_LT(perPage, 100);
  // The user scrolls down to row 120 while the first read waits.
  window()->List()->scrollTo(window()->Rows()->index(120, 0), QAbstractItemView::PositionAtTop);
  const int top = widgetServices->ListTopRow();
  ASSERT_GE(top, 100);
  ASSERT_LE(top + perPage, kAlbums);
  ReleaseFileOpens();
  qelvo_qt::WaitForAllWorkers();

  // Rows stand in the folder's own order: each album's row by its name.
  const std::vector<std::string> texts = RowTexts();
  std::vector<int> rows;
  for (const std::string& album : AlbumsOpened("many"))
    rows.push_back(static_cast<int>(std::find(texts.begin(), texts.end(), "< " + album + " >") - texts.begin()));
  ASSERT_EQ(rows.size(), static_cast<size_t>(kAlbums));
  // First the rows of the first view, in order, until the worker learnt of
  // the scroll (at the latest when that view was read whole) ...
  size_t at = 0;
  while (at < rows.size() && rows[at] == static_cast<int>(at) && rows[at] < perPage && rows[at] < top) ++at;
  ASSERT_GE(at, 1u);
  const size_t firstView = at;
  // ... then the new view, then what lies below it, then above it upwards.
  std::vector<int> expected;
  for (int row = top; row < kAlbums; ++row) expected.push_back(row);
  for (int row = top - 1; row >= static_cast<int>(firstView); --row) expected.push_back(row);
  EXPECT_EQ(std::vector<int>(rows.begin() + static_cast<std::ptrdiff_t>(firstView), rows.end()), expected);
  const std::vector<std::string> years = RowYears();
  for (int row = 0; row < kAlbums; ++row)
    EXPECT_EQ(years[row], std::to_string(1900 + std::stoi(texts[row].substr(2)) % 100)) << texts[row];
}

TEST_F(ListYearsTest, AnotherFolderSelectedWhileReadingStopsTheReading) {
  for (int album = 0; album < 30; ++album) MakeAlbum("music/A/album " + std::to_string(album), "1980");
  MakeAlbum("music/B/Kind of Blue", "1959");
  Load(Root() + "/music");
  InstallDrive();
  HoldFileOpens();
  Select(u"A");
  ASSERT_TRUE(RunUntil([] { return FileOpensWaiting() == 1; }));
  Select(u"B");
  ReleaseFileOpens();
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"< Kind of Blue >"}));
  EXPECT_EQ(RowYears(), (std::vector<std::string>{"1959"}));
  EXPECT_EQ(AlbumsOpened("A").size(), 1u) << "the reading of A went on after B was selected";
  // What A's reading read is not kept: shown again, A reads each album.
  Select(u"A");
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(AlbumsOpened("A").size(), 31u);
  EXPECT_EQ(RowYears(), std::vector<std::string>(30, "1980"));
}

TEST_F(ListYearsTest, SortByYearStartedBeforeTheYearsArriveSortsByThem) {
  MakeAlbum("music/A/x", "2005");
  MakeAlbum("music/A/y", "1999");
  MakeAlbum("music/A/z", "2001");
  Load(Root() + "/music");
  InstallDrive();
  HoldFileOpens();
  Select(u"A");
  ASSERT_TRUE(RunUntil([] { return FileOpensWaiting() == 1; }));
  DispatchCommand(kCommandSortByYear);
  ReleaseFileOpens();
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"< y >", "< z >", "< x >"}));
  EXPECT_EQ(RowYears(), (std::vector<std::string>{"1999", "2001", "2005"}));
}

}  // namespace
}  // namespace qelvo_test
