// What the list and the bars show beside the names: the track column, the
// Mac's leftovers greyed, the hint of an empty window, the menu bar's
// spacers skipped by the arrow keys and the batch sort's status tip.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/texts.h"
#include "frontends/qt/gui_thread.h"
#include "tests/support/id3_bytes.h"
#include "qt_fixture.h"

namespace qelvo_test {
namespace {
using id3::operator+;

void WriteBytes(const std::filesystem::path& path, const id3::Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// An MP3 file with an ID3v2 tag of the given version holding one track frame.
id3::Bytes Mp3WithTrack(uint8_t version, std::string_view track) {
  const id3::Bytes frame = id3::Frame(version, version == 2 ? "TRK" : "TRCK", id3::Ansi(track));
  return id3::Tag(version, 0, frame) + id3::Fill(300, 0x55);
}

// An MP3 file whose only tag is an ID3v1.1 one at its end, with track byte number.
id3::Bytes Mp3WithId3v1Track(uint8_t number) {
  id3::Bytes tag = id3::Id3v1("1999");
  tag[125] = 0;
  tag[126] = number;
  return id3::Fill(300, 0x55) + tag;
}

id3::Bytes AppleDouble() {
  id3::Bytes bytes{0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
  bytes.resize(4096, 0);
  return bytes;
}

class ListDetailsTest : public WindowTest {
 protected:
  // A folder of tagged and untagged files, a subfolder and a Mac's leftover.
  void MakeAlbum() {
    MakeFolder("album/extras");
    WriteBytes(root / "album" / "a.mp3", Mp3WithTrack(3, "3/12"));
    WriteBytes(root / "album" / "b.mp3", Mp3WithTrack(2, "7"));
    WriteBytes(root / "album" / "c.mp3", Mp3WithId3v1Track(11));
    WriteBytes(root / "album" / "d.mp3", id3::Fill(300, 0x55));
    MakeFile("album/notes.txt");
    WriteBytes(root / "album" / "._a.mp3", AppleDouble());
  }

  // The hint of an empty window, in the window's language, until something is loaded.
  void ExpectTheHintUntilALoad(const char* shot) {
    qelvo_qt::ContentList* list = window()->List();
    EXPECT_EQ(list->HintText(), QString::fromUtf16(UiText(kTextListEmptyHint)));
    // Drawn: the empty list holds pixels of another colour than its base.
    const QImage empty = list->viewport()->grab().toImage();
    const QRgb base = list->palette().color(QPalette::Base).rgb();
    int drawn = 0;
    for (int y = 0; y < empty.height(); ++y)
      for (int x = 0; x < empty.width(); ++x) drawn += empty.pixel(x, y) != base;
    EXPECT_GT(drawn, 50);
    window()->grab().save(QString(QELVO_QT_BUILD_DIR) + "/" + shot);
    MakeFolder("empty");
    Load(Root() + "/empty");
    EXPECT_EQ(window()->Rows()->Count(), 0);
    EXPECT_EQ(list->HintText(), QString()) << "a folder is loaded, empty as it is";
    const QImage loaded = list->viewport()->grab().toImage();
    int left = 0;
    for (int y = 0; y < loaded.height(); ++y)
      for (int x = 0; x < loaded.width(); ++x) left += loaded.pixel(x, y) != base;
    EXPECT_EQ(left, 0) << "nothing drawn in the empty list of a loaded folder";
  }

  // Highlighted in its popup, the batch sort by name says which folders it
  // leaves, whole, across the status bar of a window 800 wide.
  void ExpectTheBatchSortsTip(const char* shot) {
    const QString before = window()->StatusPart(0)->text();
    QMenuBar* bar = window()->menuBar();
    QAction* edit = bar->actions().value(1);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->menu(), nullptr);
    QAction* batch = nullptr;
    for (QAction* action : edit->menu()->actions())
      if (action->menu() != nullptr && action->menu()->actions().contains(window()->Action(kCommandBatchByName)))
        batch = action;
    ASSERT_NE(batch, nullptr);
    bar->setActiveAction(edit);
    ASSERT_TRUE(RunUntil([&] { return edit->menu()->isVisible(); }));
    edit->menu()->setActiveAction(batch);
    ASSERT_TRUE(RunUntil([&] { return batch->menu()->isVisible(); }));
    batch->menu()->setActiveAction(window()->Action(kCommandBatchByName));
    QLabel* tip = window()->StatusTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), QString::fromUtf16(UiText(kTextTipBatchByName)));
    EXPECT_NE(tip->text().indexOf(QString::fromUtf16(UiText(kTextSortOptionsFoldersOfFolders)).remove("(&A)").remove('&')),
              -1)
        << "the tip names the option";
    EXPECT_FALSE(window()->StatusPart(0)->isVisible()) << "the tip stands alone across the bar";
    EXPECT_LE(tip->fontMetrics().horizontalAdvance(tip->text()), tip->contentsRect().width()) << "whole";
    window()->grab().save(QString(QELVO_QT_BUILD_DIR) + "/" + shot);
    // Another item has no tip: the parts show again, their texts as they were.
    batch->menu()->setActiveAction(window()->Action(kCommandBatchByYear));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_TRUE(window()->StatusPart(0)->isVisible());
    EXPECT_EQ(window()->StatusPart(0)->text(), before);
    batch->menu()->close();
    edit->menu()->close();
  }

  std::string Cell(int row, int column, int role = Qt::DisplayRole) const {
    return Utf8(window()->Rows()->index(row, column).data(role).toString());
  }
};

// A folder's row shows its bare name beside the theme's folder icon, a file's
// its name beside the file icon; the row keeps the core's text. The tree's
// folders show the folder icon too.
TEST_F(ListDetailsTest, RowsShowFolderAndFileIconsAndFoldersTheirBareNames) {
  MakeFolder("album/extras");
  MakeFolder("album/ライブ 2001");
  MakeFile("album/a.mp3");
  MakeFile("album/notes.txt");
  Load(Root() + "/album");
  ASSERT_FALSE(qelvo_qt::FolderIcon().isNull());
  ASSERT_FALSE(qelvo_qt::FileIcon().isNull());
  ASSERT_NE(qelvo_qt::FolderIcon().cacheKey(), qelvo_qt::FileIcon().cacheKey());

  struct Case {
    const char* stored;
    const char* shown;
    bool folder;
  };
  const Case cases[] = {
      {"< extras >", "extras", true},
      {"< ライブ 2001 >", "ライブ 2001", true},
      {"a.mp3", "a.mp3", false},
      {"notes.txt", "notes.txt", false},
  };
  qelvo_qt::ListModel* rows = window()->Rows();
  const QImage shot = window()->List()->viewport()->grab().toImage();
  QImage folderPicture, filePicture;  // where each kind of row draws its icon
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const int row = RowOf(c.stored);
    ASSERT_GE(row, 0);
    const QModelIndex name = rows->index(row, 0);
    EXPECT_EQ(Utf8(name.data(Qt::DisplayRole).toString()), c.shown);
    const QIcon icon = name.data(Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(icon.cacheKey(), (c.folder ? qelvo_qt::FolderIcon() : qelvo_qt::FileIcon()).cacheKey());
    EXPECT_FALSE(rows->index(row, 1).data(Qt::DecorationRole).isValid()) << "the other columns have none";
    const QRect place = window()->List()->visualRect(name);
    const QImage picture = shot.copy(place.left(), place.top(), place.height(), place.height());
    (c.folder ? folderPicture : filePicture) = picture;
  }
  EXPECT_NE(folderPicture, filePicture) << "the list draws the two icons";

  for (QTreeWidgetItemIterator it(window()->Tree()); *it != nullptr; ++it) {
    SCOPED_TRACE(Utf8((*it)->text(0)));
    EXPECT_EQ((*it)->icon(0).cacheKey(), qelvo_qt::FolderIcon().cacheKey());
  }
  ASSERT_EQ(window()->Tree()->topLevelItemCount(), 1);
  std::vector<std::string> children;
  for (int i = 0; i < window()->Tree()->topLevelItem(0)->childCount(); ++i)
    children.push_back(Utf8(window()->Tree()->topLevelItem(0)->child(i)->text(0)));
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{"extras", "ライブ 2001"})) << "the tree's names are bare";
}

TEST_F(ListDetailsTest, TrackColumnShowsEachFilesTrackNumberFromItsTags) {
  MakeAlbum();
  Load(Root() + "/album");
  const std::vector<std::string> names = RowTexts();
  QAbstractItemModel* rows = window()->List()->model();
  EXPECT_EQ(Utf8(rows->headerData(3, Qt::Horizontal).toString()), "トラック");
  struct Case {
    const char* name;
    const char* track;
  } const cases[] = {
      {"a.mp3", "3"},         // ID3v2.3 "3/12"
      {"b.mp3", "7"},         // ID3v2.2
      {"c.mp3", "11"},        // ID3v1.1's track byte
      {"d.mp3", ""},          // no tag
      {"notes.txt", ""},      // no audio
      {"._a.mp3", ""},        // a Mac's leftover: not read
      {"< extras >", ""},     // a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int row = RowOf(c.name);
    ASSERT_GE(row, 0) << "rows: " << names.size();
    EXPECT_EQ(Cell(row, 3), c.track);
  }
  // The track column stands right beside the year.
  QHeaderView* header = window()->List()->header();
  EXPECT_EQ(header->visualIndex(3), header->visualIndex(1) + 1);
  EXPECT_FALSE(header->isSectionHidden(3));

  // A click on its heading sorts by track number: tagged files first, in order.
  ClickHeading(3);
  qelvo_qt::WaitForAllWorkers();
  const std::vector<std::string> sorted = RowTexts();
  ASSERT_GE(sorted.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(sorted.begin(), sorted.begin() + 3),
            (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
  EXPECT_EQ(Cell(RowOf("c.mp3"), 3), "11") << "the numbers go with their rows";
  window()->grab().save(QString(QELVO_QT_BUILD_DIR) + "/qelvo-list-tracks.png");
}

TEST_F(ListDetailsTest, MacLeftoversAreGreyWithATipThatSaysWhatTheyAre) {
  MakeAlbum();
  Load(Root() + "/album");
  const int leftover = RowOf("._a.mp3");
  const int plain = RowOf("a.mp3");
  ASSERT_GE(leftover, 0);
  ASSERT_GE(plain, 0);
  QAbstractItemModel* rows = window()->List()->model();
  const QBrush grey = QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(rows->index(leftover, column).data(Qt::ForegroundRole).value<QBrush>(), grey) << column;
    EXPECT_FALSE(rows->index(plain, column).data(Qt::ForegroundRole).isValid()) << column;
  }
  EXPECT_EQ(Cell(leftover, 0, Qt::ToolTipRole), Utf8(QString::fromUtf16(UiText(kTextListMacLeftoverTip))));
  EXPECT_EQ(Cell(plain, 0, Qt::ToolTipRole), "");
  EXPECT_EQ(Cell(leftover, 0), "._a.mp3") << "the name itself stays";

  // Grey on screen: the leftover's name is drawn lighter than the others'.
  const QImage shown = window()->List()->viewport()->grab().toImage();
  auto darkest = [&](int row) {
    const QRect place = window()->List()->visualRect(rows->index(row, 0));
    int least = 255;
    for (int y = place.top(); y <= place.bottom(); ++y)
      for (int x = place.left(); x <= place.right(); ++x) least = std::min(least, qGray(shown.pixel(x, y)));
    return least;
  };
  EXPECT_GT(darkest(leftover), darkest(plain) + 40);

  // Once removed, the row goes and no other row is greyed.
  QString asked;
  AnswerNextBox(QMessageBox::Yes, &asked);
  window()->Action(kCommandRemoveMacLeftovers)->trigger();
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(RowOf("._a.mp3"), -1);
  for (int row = 0; row < window()->Rows()->Count(); ++row)
    EXPECT_FALSE(rows->index(row, 0).data(Qt::ForegroundRole).isValid()) << Cell(row, 0);
}

TEST_F(ListDetailsTest, AnEmptyWindowSaysToOpenADrive) {
  EXPECT_EQ(Utf8(window()->List()->HintText()), "ドライブかフォルダを開いてください（ファイル → 開く、Ctrl+O）");
  ExpectTheHintUntilALoad("qelvo-empty-hint.png");
}

class EnglishListDetailsTest : public ListDetailsTest {
 protected:
  void SetUp() override {
    SetLanguage(kEnglish);
    ListDetailsTest::SetUp();
  }
  void TearDown() override {
    ListDetailsTest::TearDown();
    SetLanguage(kJapanese);
  }
};

TEST_F(EnglishListDetailsTest, AnEmptyWindowSaysToOpenADrive) {
  EXPECT_EQ(Utf8(window()->List()->HintText()), "Open a drive or folder (File > Open, Ctrl+O)");
  ExpectTheHintUntilALoad("qelvo-empty-hint-en.png");
}

TEST_F(EnglishListDetailsTest, TracksAndLeftoversInEnglish) {
  MakeAlbum();
  Load(Root() + "/album");
  EXPECT_EQ(Utf8(window()->List()->model()->headerData(3, Qt::Horizontal).toString()), "Track");
  EXPECT_EQ(Cell(RowOf("._a.mp3"), 0, Qt::ToolTipRole),
            "Left by a Mac, of no use here: Tools > Remove Mac Leftovers deletes it");
  window()->grab().save(QString(QELVO_QT_BUILD_DIR) + "/qelvo-list-tracks-en.png");
}

// The arrow keys go along the menu bar past its blank spacers.
TEST_F(ListDetailsTest, ArrowKeysSkipTheMenuBarsSpacers) {
  QMenuBar* bar = window()->menuBar();
  QAction* tools = nullptr;
  for (QAction* action : bar->actions())
    if (action->menu() != nullptr) tools = action;  // the last popup
  ASSERT_NE(tools, nullptr);
  auto active = [&] { return bar->activeAction() != nullptr ? bar->activeAction()->data().toInt() : 0; };
  // From the last popup on to the bar's first one-click item, past 116.
  bar->setActiveAction(tools);
  ASSERT_TRUE(RunUntil([&] { return tools->menu()->isVisible(); }));
  QTest::keyClick(tools->menu(), Qt::Key_Right);
  EXPECT_EQ(active(), kCommandSaveButton);
  QTest::keyClick(bar, Qt::Key_Right);
  QTest::keyClick(bar, Qt::Key_Right);
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_EQ(active(), kCommandDownButton);
  // Past 121 to Abort, greyed while idle where the style lets such an item be a stop, else round to the first.
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_NE(active(), kCommandSpacerNarrow);
  EXPECT_NE(active(), kCommandSpacer);
  // And back to the left, past both.
  bar->setActiveAction(window()->Action(kCommandSaveButton));
  QTest::keyClick(bar, Qt::Key_Left);
  EXPECT_EQ(bar->activeAction(), tools);
  QTest::keyClick(bar, Qt::Key_Escape);
  QTest::keyClick(bar, Qt::Key_Escape);
}

TEST_F(ListDetailsTest, BatchSortByNameTellsItsRuleInTheStatusBar) { ExpectTheBatchSortsTip("qelvo-status-tip.png"); }

TEST_F(EnglishListDetailsTest, BatchSortByNameTellsItsRuleInTheStatusBar) {
  ExpectTheBatchSortsTip("qelvo-status-tip-en.png");
}

}  // namespace
}  // namespace qelvo_test
