/*
 * Drives the real main window inside the test process, with synthetic mouse and key events and a
 * folder tree on disk. The window belongs to the test's thread, so it moves on when a test handles
 * events, through RunUntil or processEvents, or runs posted calls. Most readers do the latter, and
 * many also call Settle, before they look at a widget. SetUp resets the application's global state
 * before it creates the window, and TearDown waits for the workers before it destroys what they
 * use. ScanGate replaces the global file services for a while and holds scanning threads on a
 * condition variable.
 */
#include "qt_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QTreeWidgetItemIterator>
#include <QHeaderView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <thread>

#include "model/app_state.h"
#include "platform/name_codec.h"
#include "app/view/layout.h"
#include "app/main_window.h"
#include "frontends/qt/gui_thread.h"

namespace qelvo_test {

std::string Utf8(const QString& text) { return text.toStdString(); }

// The condition is tested before the clock, so one that already holds returns without handling any
// event. The failure recorded at the deadline does not stop the test; a caller that cannot go on
// must assert the result.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "gave up waiting";
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Gives the worker threads room and keeps the wait from using a whole core.
    QThread::msleep(1);
  }
  return true;
}

// Must be called before the action that opens the box. A modal box blocks its caller in an event
// loop of its own, and the timer still fires in there. A modal widget that accept refuses leaves
// the timer running for the next one.
void WhenModalShows(std::function<bool(QWidget*)> accept, std::function<void(QWidget*)> handle) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, accept, handle] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !accept(modal)) return;
    // Stopped before handle runs, since handle may enter another event loop in which the timer
    // would fire again. It is deleted later because this function is running as its slot.
    timer->stop();
    timer->deleteLater();
    handle(modal);
  });
  timer->start();
}

// text and shown are written when the box appears, so both must live until then. button has to be
// one of those the box offers.
void AnswerNextBox(QMessageBox::StandardButton button, QString* text, QMessageBox::StandardButtons* shown) {
  WhenModalShows([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                 [button, text, shown](QWidget* w) {
                   auto* box = qobject_cast<QMessageBox*>(w);
                   *text = box->text();
                   if (shown != nullptr) *shown = box->standardButtons();
                   // Comes last, since the click closes the box that the lines above read.
                   box->button(button)->click();
                 });
}

// ---- the scan gate
ScanGate* ScanGate::current = nullptr;

// Copies the table of services and replaces one entry, so the other calls go through unchanged.
// current is set before the table is swapped in, because a call may reach the gate from then on.
// There is one current, so one gate at a time.
ScanGate::ScanGate() : wrapped(fileServices), gated(*fileServices) {
  gated.FindFirst = &ScanGate::GatedFindFirst;
  current = this;
  fileServices = &gated;
}

ScanGate::~ScanGate() {
  // Opened first: with the gate shut, the loop below would wait for workers that cannot leave.
  Open();
  // Nothing may still be inside the gate when it goes.
  while (Waiting() > 0) std::this_thread::yield();
  fileServices = wrapped;
  current = nullptr;
}

void ScanGate::Shut() {
  std::lock_guard<std::mutex> lock(mutex);
  shut = true;
}

void ScanGate::Open() {
  std::lock_guard<std::mutex> lock(mutex);
  shut = false;
  changed.notify_all();
}

int ScanGate::Waiting() {
  std::lock_guard<std::mutex> lock(mutex);
  return waiting;
}

// The table holds plain function pointers, so this is static and finds its gate through current.
FindHandle ScanGate::GatedFindFirst(const char16_t* pattern, FindData* data) {
  ScanGate* gate = current;
  {
    std::unique_lock<std::mutex> lock(gate->mutex);
    // With the gate open the wait returns without releasing the mutex, so Waiting() does not count
    // callers that merely pass through.
    ++gate->waiting;
    gate->changed.wait(lock, [gate] { return !gate->shut; });
    --gate->waiting;
  }
  // Called after the lock is released, so a slow scan does not block Shut, Open or Waiting.
  return gate->wrapped->FindFirst(pattern, data);
}

// ---- the window
void WindowTest::SetUp() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array, and root is
  // read from it afterwards.
  char pattern[] = "/tmp/qelvo-qt-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root = pattern;
  ResetApplicationState();
  progressBar = 0;
  qelvo_qt::CreateMainWindow();
  qelvo_qt::ShowMainWindow();
  QApplication::setActiveWindow(window());
  // The tests send keys and clicks, so they start from an active window. A failure here skips the
  // test body, but TearDown still runs.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  ResizeClient(800, 600);
}

void WindowTest::TearDown() {
  // Asks running workers to stop early, so that the wait below is short. The window and the folder
  // may go once they have ended.
  abortRequested = 1;
  qelvo_qt::WaitForAllWorkers();
  qelvo_qt::DestroyMainWindow();
  ResetApplicationState();
  progressBar = 0;
  std::filesystem::remove_all(root);
}

void WindowTest::MakeFolder(const std::string& relative) {
  std::filesystem::create_directories(root / relative);
}

void WindowTest::MakeFile(const std::string& relative) {
  const std::string path = (root / relative).string();
  // Makes an empty file, or leaves one that exists as it is. The parent folder must be there
  // already.
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0) << path;
  ::close(fd);
}

void WindowTest::Load(const std::string& path) {
  TakeCommandLine(DecodeName(path).c_str());
  QCoreApplication::processEvents();  // the posted load message starts the worker
  qelvo_qt::WaitForAllWorkers();
}

void WindowTest::ResizeClient(int width, int height) {
  QWidget* client = window()->Client();
  RunUntil([&] {
    if (client->size() == QSize(width, height)) return true;
    // Adds what the window has around its client area. With a window of 810x660 and a client of
    // 800x580, asking for 800x600 resizes the window to 810x680. It is repeated until the client
    // really has the size, since layouts follow later.
    window()->resize(width + window()->width() - client->width(),
                     height + window()->height() - client->height());
    return false;
  });
}

// ---- what the widgets show
std::vector<std::string> WindowTest::RowTexts() const {
  qelvo_qt::RunPostedCalls();
  window()->Settle();
  std::vector<std::string> texts;
  for (int row = 0; row < window()->Rows()->Count(); ++row)
    texts.push_back(Utf8(window()->Rows()->index(row, 0).data(qelvo_qt::kRowTextRole).toString()));
  return texts;
}

std::vector<std::string> WindowTest::RowYears() const {
  qelvo_qt::RunPostedCalls();
  window()->Settle();
  std::vector<std::string> years;
  for (int row = 0; row < window()->Rows()->Count(); ++row)
    years.push_back(Utf8(window()->Rows()->index(row, 1).data().toString()));
  return years;
}

std::vector<int> WindowTest::SelectedRows() const {
  qelvo_qt::RunPostedCalls();
  window()->Settle();
  std::vector<int> selected;
  for (const QModelIndex& index : window()->List()->selectionModel()->selectedRows())
    selected.push_back(index.row());
  // selectedRows promises no order, so the rows are sorted for tests to compare.
  std::sort(selected.begin(), selected.end());
  return selected;
}

int WindowTest::FocusedRow() const {
  // The current row is kept apart from the selection and need not be selected.
  const QModelIndex current = window()->List()->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

std::string WindowTest::CurrentFolder() const {
  qelvo_qt::RunPostedCalls();
  window()->Settle();
  QTreeWidgetItem* current = window()->Tree()->currentItem();
  return current != nullptr ? Utf8(current->text(0)) : std::string();
}

std::vector<std::string> WindowTest::ChildFolders(const std::string& folder) const {
  qelvo_qt::RunPostedCalls();
  window()->Settle();
  // Searches the tree at every depth and uses the first match, so the name should be unique in it.
  // A missing folder and one without children both give an empty list.
  const QList<QTreeWidgetItem*> found =
      window()->Tree()->findItems(QString::fromStdString(folder), Qt::MatchExactly | Qt::MatchRecursive);
  std::vector<std::string> children;
  if (found.isEmpty()) return children;
  for (int i = 0; i < found.first()->childCount(); ++i)
    children.push_back(Utf8(found.first()->child(i)->text(0)));
  return children;
}

std::vector<std::string> WindowTest::MarkedFolders() const {
  qelvo_qt::RunPostedCalls();
  window()->Settle();
  std::vector<std::string> marked;
  // Copies of one icon share its cache key, so a different key means that the item has another
  // icon than the plain folder.
  for (QTreeWidgetItemIterator it(window()->Tree()); *it != nullptr; ++it)
    if ((*it)->icon(0).cacheKey() != qelvo_qt::FolderIcon().cacheKey()) marked.push_back(Utf8((*it)->text(0)));
  return marked;
}

std::string WindowTest::StatusText(int part) const {
  qelvo_qt::RunPostedCalls();
  return Utf8(window()->StatusPart(part)->text());
}

bool WindowTest::Enabled(int command) const {
  qelvo_qt::RunPostedCalls();
  return window()->Action(command)->isEnabled();
}

int WindowTest::RowOf(const std::string& text) const {
  const std::vector<std::string> texts = RowTexts();
  for (size_t row = 0; row < texts.size(); ++row)
    if (texts[row] == text) return static_cast<int>(row);
  return -1;
}

// ---- the user's hand
void WindowTest::ClickRow(int row, Qt::KeyboardModifiers modifiers) {
  qelvo_qt::ContentList* list = window()->List();
  // The rectangle is in viewport coordinates, which is why the click goes to the viewport. It is
  // invalid for a row that is not laid out.
  const QRect place = list->visualRect(window()->Rows()->index(row, 0));
  ASSERT_TRUE(place.isValid()) << "row " << row << " is not shown";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, place.center());
}

void WindowTest::DoubleClickRow(int row) {
  qelvo_qt::ContentList* list = window()->List();
  QPoint point;
  if (row >= 0) {
    const QRect place = list->visualRect(window()->Rows()->index(row, 0));
    ASSERT_TRUE(place.isValid()) << "row " << row << " is not shown";
    point = place.center();
  } else {
    // A point just above the bottom edge, which must hit no row, or this would be a double click
    // on an item.
    point = QPoint(10, list->viewport()->height() - 5);
    ASSERT_FALSE(list->indexAt(point).isValid()) << "the list is full to its bottom";
  }
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

void WindowTest::ClickHeading(int column) {
  QHeaderView* header = window()->List()->header();
  // The middle of the heading, clear of the edges where a press would resize the column.
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
}

void WindowTest::KeyInList(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(window()->List(), key, modifiers);
}

}  // namespace qelvo_test
