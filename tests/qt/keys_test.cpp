// The keys that choose commands from anywhere in the window: Ctrl+O, Ctrl+S,
// F5 and Esc, pressed where the focus is, as a user presses them.
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include "app/commands.h"
#include "app/main_window.h"
#include "frontends/common/worker_registry.h"
#include "frontends/qt/gui_thread.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "platform/name_codec.h"
#include "qt_fixture.h"

namespace qelvo_test {
namespace {

using KeyTest = WindowTest;

// Whether a modal widget of the kind showed, closed as cancelled.
template <typename Modal>
void CancelWhenShown(bool* shown, QString* text = nullptr) {
  // Call this before the key press. A modal dialog can run its own event loop inside the key
  // click, and then only the timer behind WhenModalShows gets a chance to close it. Both pointers
  // must stay valid until the dialog has shown.
  WhenModalShows([](QWidget* w) { return qobject_cast<Modal*>(w) != nullptr; },
                 [shown, text](QWidget* w) {
                   *shown = true;
                   // Only a message box has a text to hand back, and only a caller that passed a
                   // place for it gets it.
                   if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && text != nullptr)
                     *text = box->text();
                   // Modal has to be a kind of QDialog, as QFileDialog and QMessageBox are, or
                   // this cast gives null.
                   qobject_cast<QDialog*>(w)->reject();
                 });
}

TEST_F(KeyTest, CtrlOOpensThePickerFromTheListAndTheTree) {
  MakeFolder("card/album");
  Load(Root() + "/card");
  // The casts give both entries the same type, which the braced list needs.
  for (QWidget* focus : {static_cast<QWidget*>(window()->List()), static_cast<QWidget*>(window()->Tree())}) {
    SCOPED_TRACE(Utf8(focus->objectName()));
    QApplication::setActiveWindow(window());  // back from the last picker
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    focus->setFocus();
    bool shown = false;
    CancelWhenShown<QFileDialog>(&shown);
    QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(RunUntil([&] { return shown; }));
    qelvo_qt::WaitForAllWorkers();
    EXPECT_EQ(RowTexts(), std::vector<std::string>{"< album >"}) << "cancelled: the load stays";
  }
}

TEST_F(KeyTest, F5ReloadsWhatIsOnDisk) {
  MakeFolder("card/album");
  Load(Root() + "/card");
  // Made after the load, so only reading the disk again can bring it into the list.
  MakeFile("card/added.mp3");
  window()->List()->setFocus();
  QTest::keyClick(window()->List(), Qt::Key_F5);
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"< album >", "added.mp3"}));
}

TEST_F(KeyTest, CtrlSStartsTheQuickSaveOfTheSelectedFolder) {
  MakeFolder("card/album");
  MakeFile("card/album/01.mp3");
  Load(Root() + "/card");
  // The test's folder is on a drive that keeps no order: the save asks first.
  bool asked = false;
  QString question;
  CancelWhenShown<QMessageBox>(&asked, &question);
  QTest::keyClick(window()->List(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(RunUntil([&] { return asked; }));
  qelvo_qt::WaitForAllWorkers();
  EXPECT_TRUE(question.contains("書き込んだ順に項目を保ちません")) << Utf8(question);
}

TEST_F(KeyTest, EscAbortsALoadAndDoesNothingWhenIdle) {
  MakeFolder("music/album");
  MakeFile("music/album/01.mp3");
  window()->List()->setFocus();
  QTest::keyClick(window()->List(), Qt::Key_Escape);
  EXPECT_EQ(abortRequested.load(), 0) << "Abort is greyed while idle";

  // The gate has to be in place before the load starts, because the scan reaches it through
  // fileServices.
  ScanGate gate;
  gate.Shut();
  // Load() would wait here for a worker that the shut gate holds, and never return.
  TakeCommandLine(DecodeName(Root() + "/music").c_str());
  ASSERT_TRUE(RunUntil([&] { return gate.Waiting() == 1; }));
  // Calls the worker has posted are run first, so that the window knows of the load before Esc
  // arrives.
  qelvo_qt::RunPostedCalls();
  QTest::keyClick(window()->List(), Qt::Key_Escape);
  EXPECT_EQ(abortRequested.load(), 1);
  // Opened before the wait, since the held worker cannot see the abort or end until it is let
  // through.
  gate.Open();
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(entryCount, 0) << "the aborted load leaves nothing";
}

}  // namespace
}  // namespace qelvo_test
