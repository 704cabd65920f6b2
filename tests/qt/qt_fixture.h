// The real Qt window on a folder tree made in a temporary folder, and what
// the tests need to drive it: waiting, answering modal boxes, reading rows.
#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "frontends/qt/main_window.h"

namespace qelvo_test {

// Handles events until done() holds; fails the test after the deadline.
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds deadline = std::chrono::seconds(30));

// Calls handle(widget) once on the first modal widget that shows up and for
// which accept(widget) holds, from a timer, while the test waits for it.
void WhenModalShows(std::function<bool(QWidget*)> accept, std::function<void(QWidget*)> handle);
// Clicks button on the next message box that shows; its text goes to *text.
// shown, when given, receives the buttons the box offers.
void AnswerNextBox(QMessageBox::StandardButton button, QString* text,
                   QMessageBox::StandardButtons* shown = nullptr);

// A gate in front of the file services' FindFirst: a scan stops there while
// the gate is shut, so a worker is held busy for as long as a test likes.
class ScanGate {
 public:
  ScanGate();
  ~ScanGate();  // opens the gate and puts the services back
  void Shut();
  void Open();
  int Waiting();  // workers stopped at the gate now

 private:
  static FindHandle GatedFindFirst(const char16_t* pattern, FindData* data);
  static ScanGate* current;
  const FileServices* wrapped;
  FileServices gated;
  std::mutex mutex;
  std::condition_variable changed;
  bool shut = false;
  int waiting = 0;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  qelvo_qt::MainWindow* window() const { return qelvo_qt::Window(); }
  std::string Root() const { return root.string(); }
  void MakeFolder(const std::string& relative);
  void MakeFile(const std::string& relative);
  // Loads path as the command line does, and waits for the load to end.
  void Load(const std::string& path);
  // Makes the client area width x height.
  void ResizeClient(int width, int height);

  // What the widgets show; the rows' texts as the core gave them ("< name >"
  // for a folder, which the list shows as its bare name and icon).
  std::vector<std::string> RowTexts() const;
  std::vector<std::string> RowYears() const;
  std::vector<int> SelectedRows() const;
  int FocusedRow() const;
  std::string CurrentFolder() const;  // the tree's current item, "" for none
  std::vector<std::string> ChildFolders(const std::string& folder) const;  // in the tree
  std::vector<std::string> MarkedFolders() const;  // the tree's items whose icon marks unsaved edits
  std::string StatusText(int part) const;
  bool Enabled(int command) const;
  int RowOf(const std::string& text) const;  // -1 when no row shows it

  // The user's hand.
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void DoubleClickRow(int row);  // -1: below the last row
  void ClickHeading(int column);
  void KeyInList(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  std::filesystem::path root;
};

std::string Utf8(const QString& text);

}  // namespace qelvo_test
