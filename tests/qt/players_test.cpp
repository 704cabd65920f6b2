// The player's numbers and the check in the real Qt window: the list's "#"
// column and the tree's numbers after a load and a move, the check's message
// for a profile the folder breaks. Grabs of the window, the message and the
// dialog go to the build folder.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "frontends/qt/gui_thread.h"
#include "ops/player_profiles.h"
#include "qt_fixture.h"

namespace qelvo_test {
namespace {

class PlayersWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    saved_ = playerSetting;
    playerSetting = DefaultPlayerSetting();
  }
  void TearDown() override {
    playerSetting = saved_;
    WindowTest::TearDown();
  }
  std::string Number(int row) const {
    return Utf8(window()->Rows()->data(window()->Rows()->index(row, 2), Qt::DisplayRole).toString());
  }
  // The tree's numbers in pre-order, after the root.
  std::vector<std::string> TreeNumbers() const {
    std::vector<std::string> numbers;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
      for (int i = 0; i < item->childCount(); ++i) {
        numbers.push_back(Utf8(item->child(i)->text(1)) + " " + Utf8(item->child(i)->text(0)));
        walk(item->child(i));
      }
    };
    walk(window()->Tree()->topLevelItem(0));
    return numbers;
  }
  PlayerSetting saved_;
};

TEST_F(PlayersWindowTest, ColumnAndTreeShowThePlayersNumbersAndFollowAMove) {
  MakeFile("a.mp3");
  MakeFile("b.mp3");
  MakeFolder("Album");
  MakeFolder("Album/Disc");
  Load(Root());
  ResizeClient(800, 400);
  qelvo_qt::RunPostedCalls();
  // The folder's listing order is the file system's: the files are
  // numbered by their rows, the folder's row holds the folder's number.
  const std::vector<std::string> names = RowTexts();
  ASSERT_EQ(names.size(), 3u);
  int files = 0;
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(Number(row), names[row] == "< Album >" ? "1" : std::to_string(++files)) << names[row];
  EXPECT_EQ(TreeNumbers(), (std::vector<std::string>{"1 Album", "2 Disc"}));
  EXPECT_EQ(window()->List()->header()->visualIndex(2), 0) << "\"#\" stands first";
  EXPECT_EQ(Utf8(window()->Rows()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString()), "＃");

  // The folder's row to the top, then the files after it: their numbers stay by row.
  const int folderRow = RowOf("< Album >");
  for (int up = folderRow; up > 0; --up) {
    ClickRow(up);
    KeyInList(Qt::Key_Up, Qt::AltModifier);
    qelvo_qt::RunPostedCalls();
  }
  ASSERT_EQ(RowOf("< Album >"), 0);
  ClickRow(1);
  KeyInList(Qt::Key_Down, Qt::AltModifier);
  qelvo_qt::RunPostedCalls();
  const std::vector<std::string> moved = RowTexts();
  EXPECT_NE(moved[1], moved[2]);
  EXPECT_EQ(Number(0), "1");
  EXPECT_EQ(Number(1), "1");
  EXPECT_EQ(Number(2), "2");
  window()->grab().save(QString(QELVO_QT_BUILD_DIR) + "/qelvo-players-window.png");
}

TEST_F(PlayersWindowTest, CheckNamesWhatBreaksTheProfileAndTheStatusBarCountsIt) {
  MakeFile("cover.jpg");
  MakeFolder("Songs");
  MakeFile("Songs/One.mp3");
  Load(Root());
  playerSetting.profile = kPlayerIndex;
  QString text;
  WhenModalShows([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                 [&](QWidget* w) {
                   auto* box = qobject_cast<QMessageBox*>(w);
                   text = box->text();
                   box->grab().save(QString(QELVO_QT_BUILD_DIR) + "/qelvo-players-check.png");
                   box->button(QMessageBox::Ok)->click();
                 });
  window()->Action(kCommandCheckPlayer)->trigger();
  qelvo_qt::RunPostedCalls();
  EXPECT_TRUE(text.contains(QString::fromStdString(Root() + "/cover.jpg　音声ファイルではありません"))) << Utf8(text);
  EXPECT_TRUE(text.contains(QString::fromStdString(Root() + "/Songs　名前が番号 01 で始まっていません"))) << Utf8(text);
  EXPECT_TRUE(text.contains(QString::fromStdString(Root() + "/Songs/One.mp3　名前が番号 001 で始まっていません")))
      << Utf8(text);

  // The status bar counts them from the next redraw of the tree on.
  ClickRow(0);
  KeyInList(Qt::Key_Down, Qt::AltModifier);
  qelvo_qt::RunPostedCalls();
  EXPECT_NE(StatusText(0).find("プレーヤー制限超え : 3"), std::string::npos) << StatusText(0);
}

TEST_F(PlayersWindowTest, NumberingAsksFirstAndNoRenamesNothing) {
  MakeFile("Intro.mp3");
  MakeFile("03 - Song.mp3");
  Load(Root());
  QString text;
  WhenModalShows([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                 [&](QWidget* w) {
                   auto* box = qobject_cast<QMessageBox*>(w);
                   text = box->text();
                   box->grab().save(QString(QELVO_QT_BUILD_DIR) + "/qelvo-players-number.png");
                   box->button(QMessageBox::No)->click();
                 });
  window()->Action(kCommandNumberFiles)->trigger();
  qelvo_qt::RunPostedCalls();
  EXPECT_TRUE(text.startsWith(QString::fromUtf16(u"次の 2 個の名前を変えて、並び順を保存しますか？"))) << Utf8(text);
  EXPECT_TRUE(text.contains(QString::fromUtf16(u"03 - Song.mp3 → "))) << Utf8(text);
  EXPECT_TRUE(std::filesystem::exists(root / "Intro.mp3"));
  EXPECT_TRUE(std::filesystem::exists(root / "03 - Song.mp3"));
  EXPECT_TRUE(Enabled(kCommandNumberFiles)) << "nothing runs after no";
}

TEST_F(PlayersWindowTest, DialogOffersTheProfiles) {
  WhenModalShows([](QWidget* w) { return w->objectName() == "sortOptions"; },
                 [&](QWidget* w) {
                   auto* dialog = qobject_cast<QDialog*>(w);
                   dialog->findChild<QComboBox*>("player")->setCurrentIndex(kPlayerCar);
                   dialog->adjustSize();
                   dialog->grab().save(QString(QELVO_QT_BUILD_DIR) + "/qelvo-players-dialog.png");
                   dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                 });
  window()->Action(kCommandSortOptions)->trigger();
  EXPECT_EQ(playerSetting.profile, kPlayerGeneric) << "cancel keeps the profile";
}

}  // namespace
}  // namespace qelvo_test
