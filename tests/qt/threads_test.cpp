// Workers on real threads against the real window: the busy state, closing
// while a worker runs, where the widget calls run, and the progress bars.
#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "model/app_state.h"
#include "platform/name_codec.h"
#include "app/main_window.h"
#include "qt_fixture.h"
#include "app/commands.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "frontends/common/worker_registry.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/progress.h"

namespace qelvo_test {
namespace {

using ThreadTest = WindowTest;

// Holds the folder scan at a gate so that the busy state stands still while every command is
// checked, then aborts the load and checks that the idle state returns.
TEST_F(ThreadTest, ScanHeldBusyGreysEveryCommandButAbortUntilAborted) {
  MakeFolder("music/album");
  MakeFile("music/album/01.mp3");
  ScanGate gate;
  gate.Shut();
  TakeCommandLine(DecodeName(Root() + "/music").c_str());
  // The command line's load is posted, so events must run before the worker starts and reaches the
  // gate.
  ASSERT_TRUE(RunUntil([&] { return gate.Waiting() == 1; }));
  // Carries out the widget calls the worker has queued so far; without it the menu and the status
  // could still show the state before the load.
  qelvo_qt::RunPostedCalls();
  for (int command = kFirstCommand; command <= kLastCommand; ++command) {
    // The range of command numbers has gaps, and a number in a gap has no action to ask.
    if (!IsCommandId(command)) continue;
    const bool open = command == kCommandSpacerNarrow || command == kCommandAbort ||
                      command == kCommandAbortButton;
    EXPECT_EQ(Enabled(command), open) << command;
  }
  EXPECT_EQ(StatusText(0), "ファイル検索中");
  EXPECT_NE(qelvo_qt::BarWidget(progressBar), nullptr);

  window()->Action(kCommandOpen)->trigger();  // greyed: no picker shows
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  window()->Action(kCommandAbortButton)->trigger();
  // The abort is requested while the scan is still held. Opening the gate first would let this
  // small load finish before the flag is set.
  EXPECT_EQ(abortRequested.load(), 1);
  gate.Open();
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(entryCount, 0) << "an aborted load leaves nothing";
  EXPECT_TRUE(Enabled(kCommandOpen));
  EXPECT_FALSE(Enabled(kCommandAbort));
  EXPECT_EQ(qelvo_qt::BarWidget(progressBar), nullptr) << "the worker's bar went with it";
  EXPECT_EQ(qelvo_qt::BarCount(), 0);
}

// Closes the window while a worker is held at the gate. close() has to wait for the worker and go
// on running events meanwhile, since both the timer below and the worker's last calls depend on
// them.
TEST_F(ThreadTest, ClosingWaitsForTheWorkerAndServesItsCallsMeanwhile) {
  MakeFolder("music/album");
  ScanGate gate;
  gate.Shut();
  TakeCommandLine(DecodeName(Root() + "/music").c_str());
  ASSERT_TRUE(RunUntil([&] { return gate.Waiting() == 1; }));
  bool openedWhileClosing = false;
  // The timer is the one thing that opens the gate, and it can fire only from an event loop inside
  // close(). A close that blocked without running events would hang here.
  QTimer::singleShot(50, [&] {
    // Noted before the gate opens: at this point the window must still count as open and the
    // worker must still be running.
    openedWhileClosing = !window()->Closed() && RunningWorkerCount() == 1;
    gate.Open();
  });
  window()->close();
  EXPECT_TRUE(openedWhileClosing);
  EXPECT_TRUE(window()->Closed());
  EXPECT_FALSE(window()->isVisible());
  EXPECT_EQ(RunningWorkerCount(), 0);
  EXPECT_EQ(abortRequested.load(), 1) << "the close asked the load to stop";
  // The aborted load's last calls were carried out by the waiting GUI thread.
  EXPECT_EQ(StatusText(0), " フォルダ数 : 0   ファイル数 : 0");
  EXPECT_EQ(window()->Tree()->topLevelItemCount(), 0);
}

TEST_F(ThreadTest, ExitClosesTheWindow) {
  window()->Action(kCommandExit)->trigger();
  EXPECT_FALSE(window()->Closed()) << "the quit is posted, not carried out inside the command";
  ASSERT_TRUE(RunUntil([&] { return window()->Closed(); }));
  EXPECT_FALSE(window()->isVisible());
}

TEST_F(ThreadTest, WidgetsAreTouchedOnTheGuiThreadOnly) {
  // Thirty folders with one file each, and the music folder itself, make the 61 entries asserted
  // below.
  for (int i = 0; i < 30; ++i) {
    MakeFolder("music/album " + std::to_string(i));
    MakeFile("music/album " + std::to_string(i) + "/01.mp3");
  }
  std::vector<QThread*> threads;
  // Connected without a context object, the lambda runs directly on the thread that emits the
  // signal, so it records which thread touched the model or the action.
  auto note = [&threads] { threads.push_back(QThread::currentThread()); };
  QObject::connect(window()->Tree()->model(), &QAbstractItemModel::rowsInserted, note);
  QObject::connect(window()->Rows(), &QAbstractItemModel::modelReset, note);
  QObject::connect(window()->Rows(), &QAbstractItemModel::rowsInserted, note);
  for (int command = kFirstCommand; command <= kLastCommand; ++command)
    if (IsCommandId(command)) QObject::connect(window()->Action(command), &QAction::changed, note);
  Load(Root() + "/music");
  ASSERT_EQ(entryCount, 61);
  // Without some recorded signals the loop below would have nothing to check and would pass for no
  // reason.
  ASSERT_GT(threads.size(), 2u);
  for (QThread* thread : threads) EXPECT_EQ(thread, QApplication::instance()->thread());
}

// ---- progress bars driven by a worker
std::atomic<ProgressBar> workerBar{0};
// The handshake between worker and test: the worker sets 1 (bar ready) and 3 (all steps made), the
// test sets 0 (start), 2 (go on) and 4 (finish). Each side waits until the value it has set is
// replaced.
std::atomic<int> workerStage{0};
constexpr int32_t kSteps = 3000000;  // beyond 16 bits

// Makes a bar 200 pixels wide, waits for the test to attach its observers, then steps from 0
// exactly to the maximum and waits again, so the bar still exists when the test looks at it.
uint32_t SteppingWorker(intptr_t) {
  workerBar = widgetServices->ProgressCreate(10, 10, 200, 16);
  widgetServices->ProgressSetRange(workerBar, 0, kSteps);
  widgetServices->ProgressSetStep(workerBar, 1);
  workerStage = 1;
  while (workerStage == 1) std::this_thread::yield();
  for (int32_t i = 0; i < kSteps; ++i) widgetServices->ProgressStep(workerBar);
  workerStage = 3;
  while (workerStage == 3) std::this_thread::yield();
  return 0;  // the bar is left for the worker's end to take away
}

TEST_F(ThreadTest, ProgressStepsReachTheBarOnlyWhenItsFillChanges) {
  workerStage = 0;
  widgetServices->StartDetachedWorker(SteppingWorker, 0);
  ASSERT_TRUE(RunUntil([] { return workerStage == 1; }));
  qelvo_qt::RunPostedCalls();
  // A QPointer turns null when its widget is deleted, which is how the end of the test sees that
  // the bar has gone.
  QPointer<QProgressBar> bar = qelvo_qt::BarWidget(workerBar);
  ASSERT_FALSE(bar.isNull());
  EXPECT_EQ(bar->thread(), QApplication::instance()->thread());
  EXPECT_EQ(bar->maximum(), kSteps) << "the whole 32-bit range";
  int changes = 0;
  QObject::connect(bar, &QProgressBar::valueChanged, [&changes] { ++changes; });
  QThread* destroyedOn = nullptr;
  QObject::connect(bar, &QObject::destroyed, [&destroyedOn] { destroyedOn = QThread::currentThread(); });

  // The worker is let go only now that the connections are made, so no change of value escapes the
  // count.
  workerStage = 2;
  ASSERT_TRUE(RunUntil([] { return workerStage == 3; }));
  qelvo_qt::RunPostedCalls();
  EXPECT_EQ(bar->value(), kSteps) << "the last position is shown";
  EXPECT_GE(changes, 1);
  // With 3,000,000 steps over 200 pixels, 15,000 steps fill one pixel. That allows 200 changes of
  // the fill, and one more update for the last position.
  EXPECT_LE(changes, 201) << "at most one update per pixel of a 200-pixel bar";

  // The worker returns without destroying its bar, so what follows checks the clean-up at a
  // worker's end, and that the widget is deleted on the GUI thread.
  workerStage = 4;
  qelvo_qt::WaitForAllWorkers();
  EXPECT_TRUE(bar.isNull()) << "a worker's bar goes when the worker ends";
  EXPECT_EQ(destroyedOn, QApplication::instance()->thread());
}

// Past the maximum a step goes on from the minimum, as the Win32 control's does.
TEST_F(ThreadTest, ProgressStepWrapsAroundPastTheMaximum) {
  const ProgressBar bar = widgetServices->ProgressCreate(0, 0, 100, 10);
  widgetServices->ProgressSetRange(bar, 0, 10);
  widgetServices->ProgressSetStep(bar, 4);
  std::vector<int> shown;
  for (int i = 0; i < 8; ++i) {
    widgetServices->ProgressStep(bar);
    shown.push_back(qelvo_qt::BarWidget(bar)->value());
  }
  // Reaching the maximum does not wrap, passing it does, and the excess counts from the minimum: 8
  // + 4 = 12 shows as 2, then 6, then 10, and 14 shows as 4.
  EXPECT_EQ(shown, (std::vector<int>{4, 8, 2, 6, 10, 4, 8, 2}));
  // Setting a position differs from stepping: 25 is cut to the maximum 10 and does not wrap.
  widgetServices->ProgressSetPos(bar, 25);
  EXPECT_EQ(qelvo_qt::BarWidget(bar)->value(), 10) << "a position is kept inside the range";
  widgetServices->ProgressDestroy(bar);
  widgetServices->ProgressStep(bar);  // a bar that is gone: nothing
  EXPECT_EQ(qelvo_qt::BarWidget(bar), nullptr);
}

// Steps that leave the fill as it is are only counted; any other call on the
// bar, and the step that changes the fill, put every counted step into it.
TEST_F(ThreadTest, StepsCountedQuietlyAreNeverLost) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // gets the bar as its argument.
    void (*call)(ProgressBar bar);
    int expected;
  };
  // Each case starts with 5,000 steps counted but not shown. A step of 100,000 gives 105,000.
  // Setting position 7 replaces the count, so 7 + 20,000 = 20,007. The range 0 to 8,000 still
  // holds 5,000. At a width of 1,000,000 one step fills a pixel, so the next step shows 5,001.
  // Another 5,000 steps complete the first pixel at 10,000.
  const Case cases[] = {
      {"a larger step", [](ProgressBar bar) { widgetServices->ProgressSetStep(bar, 100000); widgetServices->ProgressStep(bar); }, 5000 + 100000},
      {"a position", [](ProgressBar bar) { widgetServices->ProgressSetPos(bar, 7); widgetServices->ProgressSetStep(bar, 20000); widgetServices->ProgressStep(bar); },
       20007},
      {"a smaller range", [](ProgressBar bar) { widgetServices->ProgressSetRange(bar, 0, 8000); }, 5000},
      {"a wider bar", [](ProgressBar bar) { widgetServices->ProgressMove(bar, 0, 0, 1000000, 10); widgetServices->ProgressStep(bar); }, 5001},
      {"the steps that fill a pixel", [](ProgressBar bar) { for (int i = 0; i < 5000; ++i) widgetServices->ProgressStep(bar); },
       10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgressBar bar = widgetServices->ProgressCreate(0, 0, 100, 10);  // 10,000 steps a pixel
    widgetServices->ProgressSetRange(bar, 0, 1000000);
    widgetServices->ProgressSetStep(bar, 1);
    // Makes sure the widget exists before the steps, so that the 0 read below comes from quiet
    // counting and not from a widget made late.
    ASSERT_NE(qelvo_qt::BarWidget(bar), nullptr);
    for (int i = 0; i < 5000; ++i) widgetServices->ProgressStep(bar);
    EXPECT_EQ(qelvo_qt::BarWidget(bar)->value(), 0) << "half a pixel: nothing new to show";
    c.call(bar);
    EXPECT_EQ(qelvo_qt::BarWidget(bar)->value(), c.expected);
    widgetServices->ProgressDestroy(bar);
  }
}

// A worker's bar without a widget only counts its steps; once the widget is
// made, the worker's next step puts them all in, and the widget shows them.
TEST_F(ThreadTest, StepsBeforeTheWidgetIsMadeShowAfterIt) {
  std::atomic<int> stage{0};
  std::atomic<ProgressBar> bar{0};
  std::thread stepper([&] {
    const ProgressBar own = widgetServices->ProgressCreate(0, 0, 100, 10);  // a step a pixel
    widgetServices->ProgressSetRange(own, 0, 100);
    widgetServices->ProgressSetStep(own, 1);
    // The test has not asked for the widget yet, so these 30 steps are at first just counted.
    for (int i = 0; i < 30; ++i) widgetServices->ProgressStep(own);
    // The bar is stored before the stage, so a test that sees stage 1 also reads the right handle.
    bar = own;
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    // One more step carries the earlier ones with it, so the widget must show 30 + 1 = 31 and not
    // 1.
    widgetServices->ProgressStep(own);
    stage = 3;
    while (stage != 4) std::this_thread::yield();
    widgetServices->ProgressDestroy(own);
  });
  ASSERT_TRUE(RunUntil([&] { return stage == 1; }));
  ASSERT_NE(qelvo_qt::BarWidget(bar), nullptr);
  stage = 2;
  EXPECT_TRUE(RunUntil([&] { return stage == 3; }));
  // The worker's step reaches the widget through the GUI thread's events, so the value is awaited
  // rather than read once.
  EXPECT_TRUE(RunUntil([&] { return qelvo_qt::BarWidget(bar)->value() == 31; }))
      << qelvo_qt::BarWidget(bar)->value();
  stage = 4;
  // join runs no events, so the bar's destruction on the other thread must not wait for the GUI
  // thread; if it did, both would stand still.
  stepper.join();
}

// A bar gone within a frame costs no widget; one that stays gets its widget
// a frame later, showing the newest range and position, unasked.
std::atomic<int> shortBarsLeft{0};
// Makes and destroys 200 bars in a row, then leaves one in place and holds until the test has
// looked at it. The last bar is not destroyed here, so it falls to the clean-up at the worker's
// end.
uint32_t ShortBarsWorker(intptr_t) {
  for (int i = 0; i < 200; ++i) {
    const ProgressBar bar = widgetServices->ProgressCreate(0, 0, 100, 10);
    widgetServices->ProgressSetRange(bar, 0, 10);
    widgetServices->ProgressSetPos(bar, 5);
    widgetServices->ProgressDestroy(bar);
  }
  workerBar = widgetServices->ProgressCreate(1, 2, 300, 12);
  widgetServices->ProgressSetRange(workerBar, 0, 40);
  widgetServices->ProgressSetPos(workerBar, 30);
  shortBarsLeft = 1;
  while (shortBarsLeft == 1) std::this_thread::yield();
  return 0;
}

TEST_F(ThreadTest, BarsGoneWithinAFrameAreNeverMade) {
  QWidget* client = window()->Client();
  int made = 0;
  struct ChildCounter : QObject {
    int* count;
    explicit ChildCounter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      // ChildPolished is used rather than ChildAdded, which arrives while the child is still being
      // built, when the cast to QProgressBar would fail.
      if (event->type() == QEvent::ChildPolished &&
          qobject_cast<QProgressBar*>(static_cast<QChildEvent*>(event)->child()) != nullptr)
        ++*count;
      return false;
    }
  } counter(&made);
  // The filter is in place before the worker starts, so a widget made for one of the short-lived
  // bars would be counted.
  client->installEventFilter(&counter);
  shortBarsLeft = 0;
  // The destructor also runs when an assertion returns early, so the worker does not wait forever
  // at stage 1.
  struct Release {
    ~Release() { shortBarsLeft = 2; }  // the worker ends whatever failed
  } release;
  widgetServices->StartDetachedWorker(ShortBarsWorker, 0);
  ASSERT_TRUE(RunUntil([] { return shortBarsLeft == 1; }));
  // Looks among the window's children instead of calling BarWidget, since the point is that the
  // widget appears without being asked for.
  ASSERT_TRUE(RunUntil([&] { return client->findChild<QProgressBar*>("progressBar") != nullptr; }))
      << "the bar that stays is made unasked";
  EXPECT_EQ(made, 1) << "only the bar that stayed";
  QProgressBar* widget = client->findChild<QProgressBar*>("progressBar");
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget, qelvo_qt::BarWidget(workerBar));
  EXPECT_EQ(widget->geometry(), QRect(1, 2, 300, 12));
  EXPECT_EQ(widget->maximum(), 40);
  EXPECT_EQ(widget->value(), 30);
  client->removeEventFilter(&counter);
  // Set here as well as in Release, whose destructor would run too late: the wait on the next line
  // needs the worker free to finish.
  shortBarsLeft = 2;
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(qelvo_qt::BarCount(), 0);
}

// A worker's questions about the list and the window are answered from what
// it last got only while nothing changed since: a change made on the GUI
// thread and the worker's own queued calls are always seen.
std::atomic<int> lookStage{0};
// The -1 defaults match none of the expected values, so an answer that was not filled in shows up.
struct Look {
  int32_t rows = -1;
  int32_t firstParam = -1;
  int32_t lastParam = -1;
  int32_t width = -1;
  int32_t height = -1;
};
// Written by the worker and read by the test after that worker has ended, so it needs no lock.
Look looks[3];
Look LookAround() {
  Look look;
  look.rows = widgetServices->ListRowCount();
  look.firstParam = widgetServices->ListRowParam(0);
  look.lastParam = widgetServices->ListRowParam(look.rows - 1);
  widgetServices->ClientSize(&look.width, &look.height);
  return look;
}
// Looks three times: at the starting state, after the GUI thread's changes, and right after its
// own changes to the list. An answer remembered too long would repeat the numbers of the look
// before.
uint32_t LookingWorker(intptr_t) {
  looks[0] = LookAround();
  lookStage = 1;
  while (lookStage == 1) std::this_thread::yield();  // the GUI thread changes list and window
  looks[1] = LookAround();
  widgetServices->ListDeleteAll();
  widgetServices->ListInsertRow(0, u"own row", 77);
  looks[2] = LookAround();
  lookStage = 3;
  return 0;
}

TEST_F(ThreadTest, AWorkerSeesEveryChangeOfTheListAndTheWindow) {
  widgetServices->ListDeleteAll();
  for (int32_t row = 0; row < 3; ++row) widgetServices->ListInsertRow(row, u"row", 10 + row);
  ResizeClient(700, 500);
  lookStage = 0;
  widgetServices->StartDetachedWorker(LookingWorker, 0);
  ASSERT_TRUE(RunUntil([] { return lookStage == 1; }));
  // The worker has taken its first look and waits at stage 1, so all of these changes fall between
  // its first and second look.
  widgetServices->ListDeleteAll();
  widgetServices->ListInsertRow(0, u"new", 20);
  widgetServices->ListInsertRow(1, u"new", 21);
  ResizeClient(640, 480);
  lookStage = 2;
  ASSERT_TRUE(RunUntil([] { return lookStage == 3; }));
  qelvo_qt::WaitForAllWorkers();
  struct Expected {
    const char* when;
    Look look;
  };
  // The first two looks match the rows and sizes set by the test. In the third the worker's own
  // row is the only one, so first and last are both 77, and the size stays 640 by 480 because the
  // worker leaves the window alone.
  const Expected expected[] = {{"at first", {3, 10, 12, 700, 500}},
                               {"after the GUI thread's changes", {2, 20, 21, 640, 480}},
                               {"after its own queued calls", {1, 77, 77, 640, 480}}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].when);
    EXPECT_EQ(looks[i].rows, expected[i].look.rows);
    EXPECT_EQ(looks[i].firstParam, expected[i].look.firstParam);
    EXPECT_EQ(looks[i].lastParam, expected[i].look.lastParam);
    EXPECT_EQ(looks[i].width, expected[i].look.width);
    EXPECT_EQ(looks[i].height, expected[i].look.height);
  }
}

// A bar shown new positions faster than a screen's rate is painted at most
// once a frame, and its newest position is painted after the burst.
TEST_F(ThreadTest, ABarPaintsAtMostOnceAFrame) {
  const ProgressBar bar = widgetServices->ProgressCreate(0, 0, 400, 10);
  QPointer<QProgressBar> widget = qelvo_qt::BarWidget(bar);
  ASSERT_FALSE(widget.isNull());
  widgetServices->ProgressSetRange(bar, 0, 400);
  widgetServices->ProgressSetStep(bar, 1);
  int paints = 0;
  struct PaintCounter : QObject {
    int* count;
    explicit PaintCounter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*count;
      return false;
    }
  } counter(&paints);
  widget->installEventFilter(&counter);
  // Lets the paints that belong to making the bar happen now, then the count restarts at 0 so that
  // only the burst is measured.
  QCoreApplication::processEvents();
  paints = 0;

  QElapsedTimer burst;
  burst.start();
  // The range of 400 matches the width of 400, so every step fills another pixel and none is held
  // back as an unchanged fill.
  for (int i = 0; i < 400; ++i) widgetServices->ProgressStep(bar);
  const qint64 took = burst.elapsed();
  EXPECT_EQ(widget->value(), 400);
  // The limit grows with the time taken, at 16 ms a frame: a burst of 40 ms may paint 2 + 2 = 4
  // times.
  EXPECT_LE(paints, 2 + took / 16) << "400 positions in " << took << " ms";
  const int duringBurst = paints;
  // The burst runs no event loop, so the last position may still be unpainted. Events run here
  // until the widget accepts updates again and has painted at least once more.
  ASSERT_TRUE(RunUntil([&] { return widget->updatesEnabled() && paints > duringBurst; }));
  widget->removeEventFilter(&counter);
  widgetServices->ProgressDestroy(bar);
}

// ---- waiting for a worker on the GUI thread
std::atomic<int32_t> countSeen{-1};
// TreeCount needs an answer from the GUI thread, which is itself waiting for this worker in the
// test below.
uint32_t CountingWorker(intptr_t) {
  ShowStatus(u"数える");
  countSeen = widgetServices->TreeCount();
  return 0;
}

TEST_F(ThreadTest, WaitingOnTheGuiThreadKeepsServingTheWorker) {
  MakeFolder("a/b");
  Load(Root());
  countSeen = -1;
  // A wait that just blocked would deadlock: the worker waits for its tree count while the GUI
  // thread waits for the worker.
  widgetServices->WaitForWorker(widgetServices->StartWorker(CountingWorker, 0));
  // The three items are the root, a and a/b.
  EXPECT_EQ(countSeen.load(), 3);
  EXPECT_EQ(StatusText(0), "数える");
}

// A worker's selection: the tree's notification has run when the call returns.
std::atomic<int32_t> selectedAfterCall{-2};
// Starts at -2 because -1 is a real outcome, a selection of none.
std::atomic<int32_t> rowsAfterCall{-2};
// Selects twice, once idle and once busy. The idle selection must have updated selectedFolder and
// filled the list by the time the call returns; the busy one changes selectedFolder alone.
uint32_t SelectingWorker(intptr_t folder) {
  busy = 0;
  widgetServices->TreeSelect(EntryTable[folder]->treeItem);
  selectedAfterCall = selectedFolder;
  rowsAfterCall = widgetServices->ListRowCount();
  busy = 1;
  widgetServices->TreeSelect(EntryTable[0]->treeItem);  // while busy only the selected folder follows
  busy = 0;
  return 0;
}

TEST_F(ThreadTest, SelectionFromAWorkerNotifiesInsideTheCall) {
  MakeFolder("a/x");
  MakeFile("a/1.mp3");
  MakeFile("a/2.mp3");
  Load(Root());
  int32_t folder = -1;
  for (int32_t i = 0; i < entryCount; ++i)
    if (std::u16string(EntryTable[i]->name) == u"a") folder = i;
  // Entry 0 is the root, so the folder must have a higher index; this also stops the test if a was
  // not found.
  ASSERT_GT(folder, 0);
  widgetServices->StartDetachedWorker(SelectingWorker, folder);
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(selectedAfterCall.load(), folder);
  // The folder a holds x, 1.mp3 and 2.mp3. The list keeps these three rows although the root is
  // selected last, because that selection was made while busy.
  EXPECT_EQ(rowsAfterCall.load(), 3);
  EXPECT_EQ(selectedFolder, 0);
  EXPECT_EQ(RowTexts().size(), 3u) << "the list kept the rows of a";

  // Deleting every item with one selected reports a selection of none.
  widgetServices->TreeDeleteAll();
  EXPECT_EQ(selectedFolder, -1);
  EXPECT_TRUE(RowTexts().empty());
}

// Uses no fixture: the first check needs no window, and the second makes its own. In the
// threadsafe style that main sets, the child process runs this test anew up to the death
// statement, so it makes that window for itself.
TEST(ThreadDeathTest, TouchingTheWindowOffTheGuiThreadStopsTheProgram) {
  EXPECT_DEATH(
      {
        std::thread worker([] { qelvo_qt::RequireGuiThread("a test"); });
        worker.join();
      },
      "a test called off the GUI thread");
  qelvo_qt::CreateMainWindow();
  EXPECT_DEATH(
      {
        std::thread worker([] { qelvo_qt::Window()->TreeCount(); });
        worker.join();
      },
      "TreeCount called off the GUI thread");
  // No fixture tears this window down, so the test does it.
  qelvo_qt::DestroyMainWindow();
}

}  // namespace
}  // namespace qelvo_test
