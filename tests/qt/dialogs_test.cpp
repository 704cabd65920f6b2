// Message boxes, the folder picker and started programs, answered by the
// test as a user would.
#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>

#include <atomic>
#include <fstream>
#include <thread>

#include "app/texts.h"
#include "model/app_state.h"
#include "platform/name_codec.h"
#include "qt_fixture.h"
#include "app/commands.h"
#include "frontends/qt/app.h"
#include "frontends/common/worker_registry.h"
#include "frontends/qt/gui_thread.h"

namespace qelvo_test {
namespace {

// Runs the program's modal dialogs and answers them from within. A call that opens a dialog blocks
// until it is closed, so each test arms AnswerBox or AnswerPicker first; the armed callback notes
// what the dialog shows in a BoxSeen or PickerSeen and then closes it, which lets the blocked call
// return. The callback writes through a pointer, so the record must outlive the dialog. Where a
// worker is involved, the test waits for all workers before it reads the results.
struct BoxSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QWidget* parent = nullptr;
};

// Answers the next message box with button (or Escape when NoButton).
void AnswerBox(QMessageBox::StandardButton button, BoxSeen* seen) {
  // Only arms the answer and returns at once. That is why button is captured by value, and why
  // this must be called before whatever opens the box.
  WhenModalShows([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                 [button, seen](QWidget* w) {
                   // The details are copied before the box is answered, since it may be gone once
                   // its call returns.
                   auto* box = qobject_cast<QMessageBox*>(w);
                   *seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                            box->parentWidget()};
                   if (button == QMessageBox::NoButton) {
                     box->reject();
                   } else {
                     // The button must be one the box has: button() gives null for any other.
                     box->button(button)->click();
                   }
                 });
}

// One box to ask for, how to close it, and what must come of it: answer is the value ShowMessage
// returns, while icon and buttons are what the user sees. NoButton as the click stands for Escape.
struct BoxCase {
  uint32_t style;
  QMessageBox::StandardButton click;
  int32_t answer;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};

// Escape has no answer of its own: on a box with only OK it counts as kAnswerOk, and on one with
// Yes, No and Cancel as kAnswerCancel. A style without an icon flag shows no icon.
const BoxCase kBoxCases[] = {
    {kBoxOk | kBoxIconWarning, QMessageBox::Ok, kAnswerOk, QMessageBox::Warning, QMessageBox::Ok},
    {kBoxOk | kBoxIconError, QMessageBox::NoButton, kAnswerOk, QMessageBox::Critical, QMessageBox::Ok},
    {kBoxOk, QMessageBox::Ok, kAnswerOk, QMessageBox::NoIcon, QMessageBox::Ok},
    {kBoxYesNoCancel | kBoxIconQuestion, QMessageBox::Yes, kAnswerYes, QMessageBox::Question,
     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    {kBoxYesNoCancel | kBoxIconQuestion, QMessageBox::No, kAnswerNo, QMessageBox::Question,
     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    {kBoxYesNoCancel | kBoxIconQuestion, QMessageBox::Cancel, kAnswerCancel, QMessageBox::Question,
     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    {kBoxYesNoCancel | kBoxIconQuestion, QMessageBox::NoButton, kAnswerCancel, QMessageBox::Question,
     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
};

// These carry the style to the worker and its answer back. The test sets the style before it
// starts the worker and reads the answer only after the workers have ended.
std::atomic<uint32_t> workerStyle{0};
std::atomic<int32_t> workerAnswer{0};
uint32_t AskingWorker(intptr_t) {
  workerAnswer = widgetServices->ShowMessage(u"ワーカーから　", workerStyle);
  return 0;
}

using DialogTest = WindowTest;

TEST_F(DialogTest, MessageBoxesAnswerAsTheirButtonsSayFromEitherThread) {
  for (const BoxCase& c : kBoxCases) {
    // Names the failing row, as the checks below are the same lines for each case.
    SCOPED_TRACE("style " + std::to_string(c.style) + ", button " + std::to_string(c.click));
    BoxSeen seen;
    AnswerBox(c.click, &seen);
    EXPECT_EQ(widgetServices->ShowMessage(u"確認します　", c.style), c.answer);
    EXPECT_EQ(seen.title, "Qelvo");
    EXPECT_EQ(seen.text, "確認します　");
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.parent, window()) << "owned by the main window";

    // The same box asked for by a worker, which waits for the answer.
    BoxSeen fromWorker;
    AnswerBox(c.click, &fromWorker);
    workerStyle = c.style;
    // Clears the previous case's answer: the first three rows all expect kAnswerOk, so an old one
    // could pass for a new one.
    workerAnswer = 0;
    widgetServices->StartDetachedWorker(AskingWorker, 0);
    // Until this returns the worker may still be waiting on its box, and both workerAnswer and
    // fromWorker are unfinished.
    qelvo_qt::WaitForAllWorkers();
    EXPECT_EQ(workerAnswer.load(), c.answer);
    EXPECT_EQ(fromWorker.text, "ワーカーから　");
    EXPECT_EQ(fromWorker.icon, c.icon);
  }
}

TEST_F(DialogTest, LoadOfAMissingFolderWarnsFromItsWorker) {
  BoxSeen seen;
  // Armed before the load, since the warning comes up while Load is under way.
  AnswerBox(QMessageBox::Ok, &seen);
  Load(Root() + "/nowhere");
  EXPECT_EQ(seen.text, QString::fromStdString("フォルダ " + Root() + "/nowhere が見つかりません　"));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(entryCount, 0);
}

// What the folder picker showed. label stays empty when the dialog has no child named pickerTitle.
struct PickerSeen {
  QString title, label;
  bool nonNative = false, directoriesOnly = false;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
};

// An empty choose cancels the picker; any other value is the folder to accept.
void AnswerPicker(const QString& choose, PickerSeen* seen) {
  WhenModalShows([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                 [choose, seen](QWidget* w) {
                   auto* dialog = qobject_cast<QFileDialog*>(w);
                   auto* label = dialog->findChild<QLabel*>("pickerTitle");
                   *seen = {dialog->windowTitle(), label != nullptr ? label->text() : QString(),
                            dialog->testOption(QFileDialog::DontUseNativeDialog),
                            dialog->testOption(QFileDialog::ShowDirsOnly), dialog->fileMode()};
                   if (choose.isEmpty()) {
                     dialog->reject();
                   } else {
                     dialog->setDirectory(choose);
                     // QFileDialog's accept is protected, so it is called by name through the
                     // meta-object. The direct connection runs it before invokeMethod returns.
                     QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                   }
                 });
}

TEST_F(DialogTest, OpenLoadsTheChosenFolderAndCancelLoadsNothing) {
  MakeFolder("card/album");
  MakeFile("card/album/01.mp3");
  const QString card = QString::fromStdString(Root() + "/card");

  PickerSeen seen;
  AnswerPicker(QString(), &seen);
  window()->Action(kCommandOpen)->trigger();
  // trigger() returns only after the picker has closed, so a load started by mistake would already
  // be counted, or would have filled targetPath.
  EXPECT_EQ(RunningWorkerCount(), 0) << "cancelled: no load";
  EXPECT_EQ(targetPath[0], 0);
  EXPECT_EQ(seen.title, "編集対象のドライブまたはフォルダを選択してください");
  EXPECT_TRUE(seen.nonNative);
  EXPECT_TRUE(seen.directoriesOnly);
  EXPECT_EQ(seen.mode, QFileDialog::Directory);

  AnswerPicker(card, &seen);
  window()->Action(kCommandOpen)->trigger();
  // The load runs on a worker, so the folder and the rows can be compared only after it has ended.
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(CurrentFolder(), Utf8(card));
  // Only the chosen folder's own entries make rows: the album shows, the file inside it does not.
  EXPECT_EQ(RowTexts(), std::vector<std::string>{"< album >"});
}

TEST_F(DialogTest, PickerTitleOfSeveralLinesShowsWhole) {
  // The text has three lines, the middle one empty. The window title takes just the first, while
  // the label in the dialog keeps them all.
  const char16_t title[] = u"コピー先フォルダを選択してください\n\n編集対象フォルダと同じフォルダは選択できません";
  PickerSeen seen;
  AnswerPicker(QString::fromStdString(Root()), &seen);
  char16_t chosen[kMaxPath];
  ASSERT_NE(widgetServices->BrowseForFolder(chosen, title), 0);
  EXPECT_EQ(std::u16string(chosen), DecodeName(Root()));
  EXPECT_EQ(seen.title, "コピー先フォルダを選択してください");
  EXPECT_EQ(seen.label, QString::fromUtf16(title));
}

TEST_F(DialogTest, StartProcessPassesEachArgumentWhole) {
  // The name holds a blank and a semicolon, which a shell would take as the end of an argument and
  // of a command. The file turns up under this exact name only if the argument reaches touch in
  // one piece.
  const std::string target = Root() + "/新しい ファイル; echo no";
  const std::u16string program = u"/usr/bin/touch";
  const std::u16string argument = DecodeName(target);
  // The program itself is the first element, and the count passed below includes it.
  const char16_t* arguments[] = {program.c_str(), argument.c_str()};
  ASSERT_EQ(widgetServices->StartProcess(arguments, 2), 1);
  // touch runs as a process of its own, so its file is waited for rather than looked for once.
  EXPECT_TRUE(RunUntil([&] { return std::filesystem::exists(target); }));
  const std::u16string missing = u"/nonexistent/qelvo-no-such-program";
  const char16_t* nothing[] = {missing.c_str()};
  // A program that does not exist is reported by the return value 0.
  EXPECT_EQ(widgetServices->StartProcess(nothing, 1), 0);
}

TEST_F(DialogTest, JapaneseTranslationOfQtsOwnTexts) {
  // The tests run with LC_ALL=C.UTF-8, which counts as Japanese here.
  QTranslator* translator = qelvo_qt::InstallJapaneseTranslator(*QCoreApplication::instance());
  ASSERT_NE(translator, nullptr);
  // The two texts come from different contexts, one of the file dialog and one of the standard
  // buttons. translate() returns its source text when no translation is found, so a differing
  // result proves one was.
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Directory:"), "Directory:");
  EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
  // Translators and the default locale belong to the whole process, so both are put back for the
  // tests that follow. The test owns the translator and deletes it.
  QCoreApplication::removeTranslator(translator);
  delete translator;
  QLocale::setDefault(QLocale::c());
}

TEST_F(DialogTest, QtsOwnTextsStayEnglishWhenTheProgramsTextsAreEnglish) {
  SetLanguage(kEnglish);
  QTranslator* translator = qelvo_qt::InstallJapaneseTranslator(*QCoreApplication::instance());
  // Japanese is set again before any check, so a failure below cannot leave English behind.
  SetLanguage(kJapanese);
  // Null means that no translator was made, so there is none to remove here.
  EXPECT_EQ(translator, nullptr);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
  EXPECT_EQ(QLocale().language(), QLocale::English);
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace qelvo_test
