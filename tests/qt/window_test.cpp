// The window itself: its menu, its commands' states, its title, icon and
// minimum size, and where LayoutWindow puts the real widgets.
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressBar>
#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <map>

#include "model/app_state.h"
#include "platform/name_codec.h"
#include "app/main_window.h"
#include "qt_fixture.h"
#include "app/commands.h"
#include "app/view/layout.h"
#include "app/menu_state.h"
#include "app/texts.h"
#include "frontends/common/worker_registry.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/progress.h"

namespace qelvo_test {
namespace {

// The menu as text: "caption#id" per item, "-" per separator, "caption[...]" per popup.
std::string Describe(const QList<QAction*>& actions) {
  // Popups are described by recursion, so a nested menu appears inside its parent's brackets. A
  // single blank stands between neighbours, and the order of the items is part of the result.
  std::string text;
  for (QAction* action : actions) {
    if (!text.empty()) text += ' ';
    // Separators and popups are sorted out first, since what remains is taken to carry a command
    // number as its data.
    if (action->isSeparator()) {
      text += '-';
    } else if (action->menu() != nullptr) {
      text += Utf8(action->text()) + "[" + Describe(action->menu()->actions()) + "]";
    } else {
      text += Utf8(action->text()) + "#" + std::to_string(action->data().toInt());
    }
  }
  return text;
}

std::map<int, bool> MenuStates(qelvo_qt::MainWindow* window) {
  // Changes to the menu's states are queued for the GUI thread; reading without this step could
  // return the states from before the last change.
  qelvo_qt::RunPostedCalls();
  std::map<int, bool> states;
  for (int command = kFirstCommand; command <= kLastCommand; ++command)
    if (IsCommandId(command)) states[command] = window->Action(command)->isEnabled();
  return states;
}

// Idle: every command but the two aborts and Undo and Redo (no edit yet),
// less those the load has not allowed.
std::map<int, bool> IdleStates(bool saveComplete, bool removeFolders, bool macLeftovers = false) {
  std::map<int, bool> states;
  for (int command = kFirstCommand; command <= kLastCommand; ++command)
    if (IsCommandId(command)) states[command] = true;
  // These three depend on what the last load found, so the caller states them; the rest are the
  // same in every idle state.
  states[kCommandSaveComplete] = saveComplete;
  states[kCommandRemoveFolders] = removeFolders;
  states[kCommandRemoveMacLeftovers] = macLeftovers;
  states[kCommandAbort] = states[kCommandAbortButton] = false;
  states[kCommandUndo] = states[kCommandRedo] = false;
  return states;
}

using MenuTest = WindowTest;

TEST_F(MenuTest, MenuHoldsEveryCommandWithItsCaptionInOrder) {
  const std::string expected =
      "ファイル(&F)[開く(&O)...#100 - 保存(クイック)(&S)#101 - 再読込み(&R)#102 - "
      "保存(完全)(&W)...#103 他ドライブにコピー(&C)...#104 - プレイリストを書き出す(&P)...#135 "
      "並び順を書き出す(&E)...#136 並び順を読み込む(&I)...#137 - 中止(&Q)#122 - 終了(&X)#105] "
      "編集(&E)[元に戻す(&N)#138 やり直し(&R)#139 - 上に移動(&U)#106 下に移動(&D)#107 ソート(&S)[ファイル名(&N)#108 年(&Y)#109 "
      "トラック番号(&T)#124 更新日時(&M)#125 プレイリスト順(&P)#129 ランダム(&R)#126] "
      "一括ソート(&A)[ファイル名(&N)#110 年(&Y)#111 名前と年の両方(&B)#112 トラック番号(&T)#127 ランダム(&R)#128] - "
      "ソートの設定(&O)...#131] "
      // Linux: the file manager by its own name, and no System Restore.
      "ツール(&T)[ファイルマネージャで開く(&E)...#113 - 不要フォルダ削除(&D)#114 Macの不要ファイル削除(&M)#130 - "
      "プレーヤーの制限を確認(&P)#132 番号を付ける(&N)#133 番号を外す(&U)#134] "
      "　　　　#116 【保存】#117 【再読込】#118 【上】#119 【下】#120 　#121 【中止】#123";
  EXPECT_EQ(Describe(window()->menuBar()->actions()), expected);
  for (int command = kFirstCommand; command <= kLastCommand; ++command) {
    if (IsCommandId(command)) {
      // Checked through Action() as well as the menu text, so a command that stands in no menu is
      // covered too.
      EXPECT_EQ(window()->Action(command)->data().toInt(), command);
      // Hidden where the system has none: the command is there, in no menu.
      if (command == kCommandOpenSystemRestore) EXPECT_TRUE(window()->Action(command)->associatedObjects().isEmpty());
    }
  }
}

// The window made while the texts are English: menu, headings and status in English.
class EnglishWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    // The language is set before the base makes the window, because the menu and headings take
    // their texts at that moment.
    SetLanguage(kEnglish);
    WindowTest::SetUp();
  }
  void TearDown() override {
    // The window goes first, while its own language is still in force, and then the global returns
    // to Japanese for the tests that follow.
    WindowTest::TearDown();
    SetLanguage(kJapanese);
  }
};

TEST_F(EnglishWindowTest, MenuHeadingsAndStatusAreEnglish) {
  const std::string expected =
      "&File[&Open...#100 - &Save (Quick)#101 - &Reload#102 - "
      "Save (&Complete)...#103 Copy to Another &Drive...#104 - Write &Playlist...#135 &Export Order...#136 "
      "&Import Order...#137 - &Abort#122 - E&xit#105] "
      "&Edit[U&ndo#138 &Redo#139 - Move &Up#106 Move &Down#107 &Sort[By &Name#108 By &Year#109 By &Track Number#124 "
      "By &Modification Time#125 By &Playlist#129 &Random Order#126] "
      "Sort &All Folders[By &Name#110 By &Year#111 &Both Name and Year#112 By &Track Number#127 &Random Order#128] - "
      "Sort &Options...#131] "
      "&Tools[Open in &File Manager...#113 - &Delete System Folders#114 Remove &Mac Leftovers#130 - "
      "Check Against &Player#132 &Number the Files#133 Remove N&umbers#134] "
      "　　　　#116 [Save]#117 [Reload]#118 [Up]#119 [Down]#120 　#121 [Abort]#123";
  EXPECT_EQ(Describe(window()->menuBar()->actions()), expected);
  // Headings are asked for by the model's section number, which differs from the order on screen:
  // "#" is section 2 but is shown first.
  QAbstractItemModel* list = window()->List()->model();
  EXPECT_EQ(list->headerData(0, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(list->headerData(1, Qt::Horizontal).toString(), "Year");
  EXPECT_EQ(list->headerData(3, Qt::Horizontal).toString(), "Track");
  MakeFolder("music");
  MakeFile("music/a.mp3");
  Load(Root() + "/music");
  // The one folder counted is the loaded folder itself.
  EXPECT_EQ(Utf8(window()->StatusPart(0)->text()), " Folders: 1   Files: 1");
  EXPECT_EQ(Utf8(window()->StatusPart(1)->text()), " Items: 1   Selected: 0");
}

TEST_F(EnglishWindowTest, MacLeftoversAreNamedInEnglish) {
  MakeFolder("music");
  MakeFile("music/a.mp3");
  // The length 8 is given because the text begins with zero bytes, where a plain C string would
  // end. The literal is split because B is a hex digit and would otherwise be read as part of
  // "\x01".
  std::ofstream(root / "music" / ".DS_Store", std::ios::binary) << std::string("\x00\x00\x00\x01" "Bud1", 8);
  Load(Root() + "/music");
  EXPECT_EQ(Utf8(window()->StatusPart(0)->text()), " Folders: 1   Files: 2   Mac leftovers: 1");
  QString asked;
  // The answer is arranged before the command runs, as the box has to be answered while the
  // command or its worker waits for it.
  AnswerNextBox(QMessageBox::Yes, &asked);
  window()->Action(kCommandRemoveMacLeftovers)->trigger();
  qelvo_qt::WaitForAllWorkers();
  // After the worker has ended, its last queued calls still have to run before the status text is
  // up to date.
  qelvo_qt::RunPostedCalls();
  // rfind with start position 0 can match nowhere but at the start, so this compares the beginning
  // of the question and leaves the rest open. The 8 bytes are the size of the file written above.
  EXPECT_EQ(Utf8(asked).rfind("Delete Mac leftovers (1 files, 0 folders with what they hold, 8 bytes in all)?", 0), 0u)
      << Utf8(asked);
  EXPECT_FALSE(std::filesystem::exists(root / "music" / ".DS_Store"));
  EXPECT_EQ(Utf8(window()->StatusPart(0)->text()), "Removed 1 Mac files");
}

// The keys beside their items, the list's own (Alt+Up, Alt+Down) too.
TEST_F(MenuTest, ItemsShowTheirKeys) {
  EXPECT_EQ(window()->Action(kCommandOpen)->shortcut().toString(), "Ctrl+O");
  EXPECT_EQ(window()->Action(kCommandMoveUp)->shortcut().toString(), "Alt+Up");
  EXPECT_EQ(window()->Action(kCommandMoveDown)->shortcut().toString(), "Alt+Down");
  EXPECT_EQ(window()->Action(kCommandMoveUp)->shortcutContext(), Qt::WidgetShortcut) << "the list takes the key itself";
}

TEST_F(MenuTest, CommandStatesFollowTheLoadAndTheBusyState) {
  EXPECT_EQ(MenuStates(window()), IdleStates(false, false)) << "as first shown";

  // A RECYCLER folder makes the load allow the removal of folders, while the complete save stays
  // greyed because the loaded path is not a drive.
  MakeFolder("music/RECYCLER");
  MakeFile("music/a.mp3");
  Load(Root() + "/music");
  EXPECT_EQ(MenuStates(window()), IdleStates(false, true)) << "a folder holding RECYCLER, not a drive";

  SetBusy(1);
  std::map<int, bool> busyStates;
  for (int command = kFirstCommand; command <= kLastCommand; ++command)
    if (IsCommandId(command))
      busyStates[command] = command == kCommandSpacerNarrow || command == kCommandAbort ||
                            command == kCommandAbortButton;
  // While busy, the states come from the command alone and not from the load: the narrow spacer
  // and the two aborts are on, everything else is off.
  EXPECT_EQ(MenuStates(window()), busyStates);
  SetBusy(0);
  // Leaving the busy state must bring back what the load allowed, not simply turn every command
  // on.
  EXPECT_EQ(MenuStates(window()), IdleStates(false, true));
}

TEST_F(MenuTest, ActionsCarryOutTheirCommandOnlyWhileEnabled) {
  for (int command : {kCommandAbort, kCommandAbortButton}) {
    abortRequested = 0;
    // Triggering a disabled QAction does nothing, so the flag has to stay 0.
    window()->Action(command)->trigger();  // greyed while idle
    EXPECT_EQ(abortRequested.load(), 0) << command;
    SetBusy(1);
    // SetBusy's effect on the menu is queued; without this the action would still be greyed and
    // the trigger below would be lost.
    qelvo_qt::RunPostedCalls();
    window()->Action(command)->trigger();
    EXPECT_EQ(abortRequested.load(), 1) << command;
    SetBusy(0);
  }
}

// Command 130 in the real window: enabled by a load that found a Mac's file,
// asks in a real box, and on Yes the file leaves the disk, the list and the menu.
TEST_F(MenuTest, RemoveMacLeftoversAsksAndTakesTheFileOutOfTheList) {
  MakeFolder("music");
  MakeFile("music/a.mp3");
  // The length is given because the bytes include zeros, which would otherwise cut the string
  // short.
  std::string appleDouble("\x00\x05\x16\x07\x00\x02\x00\x00", 8);
  // Filled up with zeros to 4,096 bytes, which the question then reports as 4 KB in all.
  appleDouble.resize(4096, '\0');
  std::ofstream(root / "music" / "._a.mp3", std::ios::binary) << appleDouble;
  Load(Root() + "/music");
  EXPECT_EQ(MenuStates(window()), IdleStates(false, false, true));
  EXPECT_NE(RowOf("._a.mp3"), -1);
  // The leftover counts as a file too, so the two files are a.mp3 and ._a.mp3.
  EXPECT_EQ(StatusText(0), " フォルダ数 : 1   ファイル数 : 2   Mac不要 : 1");

  QString asked;
  AnswerNextBox(QMessageBox::Yes, &asked);
  window()->Action(kCommandRemoveMacLeftovers)->trigger();
  // The file is removed by a worker, whose last calls to the window are then carried out by the
  // next line. The disk, the list and the menu are checked after both.
  qelvo_qt::WaitForAllWorkers();
  qelvo_qt::RunPostedCalls();
  EXPECT_EQ(Utf8(asked),
            "Macの不要ファイル（ファイル 1 個、フォルダ 0 個とその中身、合計 4 KB）を削除しますか？　\n\n"
            "「._」で始まる AppleDouble ファイル、.DS_Store と、ドライブ直下の .Trashes、.fseventsd、"
            ".Spotlight-V100、.TemporaryItems です　フォルダは中身ごと削除します　");
  EXPECT_FALSE(std::filesystem::exists(root / "music" / "._a.mp3"));
  // The music file with the matching name must survive, on the disk and as the one row left.
  EXPECT_TRUE(std::filesystem::exists(root / "music" / "a.mp3"));
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"a.mp3"}));
  EXPECT_EQ(StatusText(0), "Mac不要ファイル 1 個を削除しました");
  EXPECT_EQ(MenuStates(window()), IdleStates(false, false, false));
}

TEST_F(WindowTest, CommandLinePathLoadsOnceTheEventLoopRuns) {
  MakeFolder("my usb/album");
  // The path contains a blank, so it is put in quotes to be taken as one argument.
  TakeCommandLine((u"\"" + DecodeName(Root()) + u"/my usb\"").c_str());
  EXPECT_EQ(RunningWorkerCount(), 0) << "the load is posted, not started";
  EXPECT_EQ(entryCount, 0);
  // Running the events starts the posted load; the wait after it is of use only once the worker
  // exists.
  QCoreApplication::processEvents();
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(CurrentFolder(), Root() + "/my usb");
  // The two folders are "my usb" itself and the album in it.
  EXPECT_EQ(StatusText(0), " フォルダ数 : 2   ファイル数 : 0");
}

TEST_F(WindowTest, TitleIconAndMinimumSize) {
  EXPECT_EQ(window()->windowTitle(), "Qelvo");
  EXPECT_FALSE(window()->windowIcon().isNull());
  EXPECT_FALSE(window()->windowIcon().pixmap(64, 64).isNull());
  // Asks for less than the minimum in both directions, so the sizes checked below show that the
  // limit holds.
  window()->resize(200, 100);
  QCoreApplication::processEvents();
  EXPECT_GE(window()->width(), 500);
  EXPECT_GE(window()->height(), 300);
}

TEST_F(WindowTest, LayoutPlacesTheRealWidgets) {
  ResizeClient(800, 600);
  qelvo_qt::RunPostedCalls();
  // The heights of the status bar and of the edge depend on the style in use, so they are asked
  // for and the expected places are reckoned from them.
  const int sh = widgetServices->StatusBarHeight();
  const int e = widgetServices->EdgeHeight();
  ASSERT_GT(sh, 0);
  // The panes share 800 less a 3-pixel gap 2 : 3; the status bar lies below them.
  EXPECT_EQ(window()->Tree()->geometry(), QRect(0, 0, 318, 600 - sh));
  // Of 800 - 3 = 797 pixels, two fifths are 318.8 and three fifths 478.2, both cut to whole
  // pixels. The list therefore starts at 318 + 3 = 321 and ends one pixel short of the window's
  // width.
  EXPECT_EQ(window()->List()->geometry(), QRect(321, 0, 478, 600 - sh));
  EXPECT_EQ(window()->Status()->geometry(), QRect(0, 600 - sh, 800, sh));
  // The first status part ends at 2w/5 = 320, the second starts there.
  EXPECT_LE(window()->StatusPart(0)->geometry().right(), 320);
  EXPECT_GE(window()->StatusPart(1)->geometry().left(), 320);
  EXPECT_GT(window()->StatusPart(0)->width(), 300);
  // The year column is 50 wide, "#" 40, shown first, and the track 60, beside
  // the year; the name column takes the rest of the rows' width.
  QHeaderView* header = window()->List()->header();
  EXPECT_EQ(header->sectionSize(1), 50);
  EXPECT_EQ(header->sectionSize(2), 40);
  EXPECT_EQ(header->sectionSize(3), 60);
  // Sections keep their model numbers when moved: section 2, the "#" column, is the first on
  // screen, and the track column stands directly right of the year.
  EXPECT_EQ(header->visualIndex(2), 0);
  EXPECT_EQ(header->visualIndex(3), header->visualIndex(1) + 1);
  EXPECT_EQ(header->sectionSize(0), window()->List()->ClientWidth() - 50 - 40 - 60);
  // With an empty list there is no scroll bar, so the reckoned width and the real one must agree.
  EXPECT_EQ(window()->List()->ClientWidth(), window()->List()->viewport()->width());

  // A worker's bar lies over the right of the first status part, above the status bar.
  CreateProgressBar();
  qelvo_qt::RunPostedCalls();
  QProgressBar* bar = qelvo_qt::BarWidget(progressBar);
  ASSERT_NE(bar, nullptr);
  // p is the end of the first status part, 320, less two edges. The bar takes the last two fifths
  // of it: with an edge of 2, p is 316 and the bar starts at 189 and is 126 wide.
  const int p = 2 * 800 / 5 - 2 * e;
  EXPECT_EQ(bar->geometry(), QRect(3 * p / 5, 600 - sh + 2 * e, 2 * p / 5, sh - 2 * e));
  // The bar and the status bar overlap, so this shows that the bar is the one on top.
  EXPECT_EQ(window()->Client()->childAt(bar->geometry().center()), bar);

  // A resize moves the bar with the status bar.
  ResizeClient(900, 500);
  qelvo_qt::RunPostedCalls();
  // The first size was checked against numbers worked out here; the second is checked against
  // ComputeLayout, to show that the real widgets follow it after a resize.
  const WindowLayout moved = ComputeLayout(900, 500, sh, e);
  EXPECT_EQ(bar->geometry(),
            QRect(moved.progress.x, moved.progress.y, moved.progress.width, moved.progress.height));
  EXPECT_EQ(window()->List()->geometry(),
            QRect(moved.list.x, moved.list.y, moved.list.width, moved.list.height));
  EXPECT_EQ(window()->Client()->childAt(bar->geometry().center()), bar);
  widgetServices->ProgressDestroy(progressBar);
  qelvo_qt::RunPostedCalls();
  EXPECT_EQ(qelvo_qt::BarWidget(progressBar), nullptr);
}

TEST_F(WindowTest, NameColumnLeavesRoomForTheScrollBarOfALongList) {
  for (int i = 0; i < 200; ++i) MakeFile("track " + std::to_string(i) + ".mp3");
  // Taken before the load, while the list is empty, as the width to compare with.
  const int emptyWidth = window()->List()->ClientWidth();
  Load(Root());
  ASSERT_EQ(RowTexts().size(), 200u);
  QCoreApplication::processEvents();
  const int fullWidth = window()->List()->ClientWidth();
  // ClientWidth must already leave out the scroll bar that 200 rows need, even if Qt has not shown
  // it yet; otherwise the name column would be too wide.
  EXPECT_LT(fullWidth, emptyWidth);
  EXPECT_EQ(window()->List()->header()->sectionSize(0), fullWidth - 50 - 40 - 60);
  // Once Qt has shown its scroll bar, the rows' width is what was reckoned.
  RunUntil([&] { return window()->List()->verticalScrollBar()->isVisible(); });
  // Compares the reckoned width with the one Qt really leaves once its scroll bar is there.
  EXPECT_EQ(window()->List()->viewport()->width(), fullWidth);
}

}  // namespace
}  // namespace qelvo_test
