// Unsaved edits in the real window: the title's marker and the question
// that the close box asks, answered as a user answers it.
#include <algorithm>

#include <QMessageBox>
#include <QAbstractButton>
#include <QTest>

#include "app/commands.h"
#include "app/main_window.h"
#include "frontends/common/worker_registry.h"
#include "frontends/qt/gui_thread.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "platform/name_codec.h"
#include "frontends/qt/app.h"
#include "qt_fixture.h"

namespace qelvo_test {
namespace {

class EditsTest : public WindowTest {
 protected:
  // Loads a folder of three rows and moves the first one down.
  void LoadAndEdit() {
    MakeFolder("card/A");
    MakeFolder("card/B");
    MakeFile("card/c.txt");
    Load(Root() + "/card");
    before = RowTexts();
    ClickRow(0);
    KeyInList(Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(RowTexts(), before);
  }
  std::vector<std::string> before;
};

TEST_F(EditsTest, TitleCarriesTheMarkerWhileTheOrderDiffersFromTheDisk) {
  EXPECT_EQ(Utf8(window()->windowTitle()), "Qelvo");
  LoadAndEdit();
  EXPECT_EQ(Utf8(window()->windowTitle()), "*Qelvo");
  KeyInList(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(RowTexts(), before);
  EXPECT_EQ(Utf8(window()->windowTitle()), "Qelvo") << "moved back: the order on disk again";
}

// The tree marks the folders whose order differs from the disk's, each on
// its own, and takes the mark off when the order is back.
TEST_F(EditsTest, TheTreeMarksTheFoldersWithUnsavedEdits) {
  MakeFolder("card/A");
  MakeFolder("card/B");
  for (const char* path : {"card/A/x.txt", "card/A/y.txt", "card/B/u.txt", "card/B/v.txt"}) MakeFile(path);
  Load(Root() + "/card");
  EXPECT_TRUE(MarkedFolders().empty());
  const auto editIn = [this](const char16_t* name) {
    for (int32_t i = 0; i < entryCount; ++i)
      if (EntryTable[i]->isFolder && TextEqual(EntryTable[i]->name, name)) widgetServices->TreeSelect(EntryTable[i]->treeItem);
    ClickRow(0);
    KeyInList(Qt::Key_Down, Qt::AltModifier);
  };
  editIn(u"A");
  EXPECT_EQ(MarkedFolders(), (std::vector<std::string>{"A"}));
  editIn(u"B");
  std::vector<std::string> both = MarkedFolders();
  std::sort(both.begin(), both.end());
  EXPECT_EQ(both, (std::vector<std::string>{"A", "B"}));
  KeyInList(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(MarkedFolders(), (std::vector<std::string>{"A"})) << "B is back in its order on disk";
  EXPECT_EQ(Utf8(window()->windowTitle()), "*Qelvo");
}

TEST_F(EditsTest, CloseBoxAsksAndCancelKeepsTheWindowAndTheEdits) {
  LoadAndEdit();
  const std::vector<std::string> edited = RowTexts();
  QString question;
  AnswerNextBox(QMessageBox::Cancel, &question);
  window()->close();
  EXPECT_TRUE(question.contains("並び順の変更が保存されていません")) << Utf8(question);
  EXPECT_FALSE(window()->Closed());
  EXPECT_TRUE(window()->isVisible());
  EXPECT_EQ(RowTexts(), edited);
  EXPECT_EQ(Utf8(window()->windowTitle()), "*Qelvo");

  question.clear();
  AnswerNextBox(QMessageBox::No, &question);
  window()->close();
  EXPECT_FALSE(question.isEmpty());
  EXPECT_TRUE(window()->Closed()) << "discarded: the window closes";
}

TEST_F(EditsTest, CloseBoxWithoutEditsClosesAtOnce) {
  MakeFolder("card/A");
  Load(Root() + "/card");
  window()->close();  // a box would block here: none may come
  EXPECT_TRUE(window()->Closed());
}

// What a later start hands over reaches the window: its path is loaded
// there, after the question when the order has unsaved edits.
TEST_F(EditsTest, LaterStartLoadsItsPathAfterTheQuestion) {
  MakeFolder("other/X");
  const std::string other = Root() + "/other";
  LoadAndEdit();
  QString question;
  AnswerNextBox(QMessageBox::Cancel, &question);
  qelvo_qt::TakeLaterStart(DecodeName(other));
  qelvo_qt::WaitForAllWorkers();
  EXPECT_FALSE(question.isEmpty());
  EXPECT_EQ(CurrentFolder(), Root() + "/card") << "cancelled: nothing loaded";

  question.clear();
  AnswerNextBox(QMessageBox::No, &question);
  qelvo_qt::TakeLaterStart(DecodeName("\"" + other + "\""));
  ASSERT_TRUE(RunUntil([&] { return CurrentFolder() == other; }));
  qelvo_qt::WaitForAllWorkers();
  EXPECT_FALSE(question.isEmpty());
  EXPECT_EQ(RowTexts(), std::vector<std::string>{"< X >"});
  EXPECT_EQ(Utf8(window()->windowTitle()), "Qelvo");
}

// While a worker holds the table a later start's path is not loaded; the
// status bar says so and the running load goes on.
TEST_F(EditsTest, LaterStartWhileBusyIsToldAndLoadsNothing) {
  MakeFolder("card/A");
  MakeFolder("other/X");
  ScanGate gate;
  gate.Shut();
  TakeCommandLine(DecodeName(Root() + "/card").c_str());
  ASSERT_TRUE(RunUntil([&] { return gate.Waiting() == 1; }));
  qelvo_qt::TakeLaterStart(DecodeName(Root() + "/other"));
  EXPECT_EQ(StatusText(0), "処理中のため " + Root() + "/other を開けませんでした　終わってからもう一度開いてください");
  gate.Open();
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(CurrentFolder(), Root() + "/card");
}

// The outcome of a save stays in the status bar. The test's folder is on a
// drive that does not list its order, which the outcome says. A grab of the
// window goes to the build folder.
TEST_F(EditsTest, SaveTellsWhatItWroteInTheStatusBar) {
  LoadAndEdit();
  QString question;
  QMessageBox::StandardButtons buttons;
  AnswerNextBox(QMessageBox::Yes, &question, &buttons);  // go on although the drive keeps no order
  window()->Action(kCommandSaveQuick)->trigger();
  qelvo_qt::WaitForAllWorkers();
  qelvo_qt::RunPostedCalls();
  EXPECT_TRUE(question.contains("書き込んだ順に項目を保ちません")) << Utf8(question);
  EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No) << "no and cancel would do the same";
  EXPECT_EQ(StatusText(0), "保存しました：3 項目（フォルダ 2）（このドライブでは並び順を読み戻して確かめられません）");
  EXPECT_EQ(Utf8(window()->StatusPart(0)->toolTip()), StatusText(0)) << "the part is narrower than the text";
  EXPECT_EQ(Utf8(window()->windowTitle()), "Qelvo") << "saved: no edits left";
  window()->grab().save(QString(QELVO_QT_BUILD_DIR) + "/qelvo-saved.png");
}

}  // namespace
}  // namespace qelvo_test
