// Workers of the Qt front end: the common registry's threads, with what Qt
// needs when one ends or is waited for on the GUI thread.
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <thread>

#include "app/widgets.h"
#include "frontends/common/worker_registry.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/progress.h"
#include "frontends/qt/widgets.h"

namespace {
void Leaving() { qelvo_qt::DestroyBarsOwnedBy(std::this_thread::get_id()); }

// The count drops on the GUI thread, in a queued event after every call the
// worker queued, which also wakes a GUI thread that waits for the count.
// Posting is the last time the worker touches Qt.
void Ending(void (*dropCount)()) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, [dropCount] { dropCount(); }, Qt::QueuedConnection);
  } else {
    dropCount();
  }
}

// The GUI thread keeps handling the worker's calls while it waits.
void BeforeJoin(const std::atomic<bool>& done) {
  if (!qelvo_qt::IsGuiThread()) return;
  while (!done.load())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
}  // namespace

const WorkerHooks qelvo_qt::qtWorkerHooks = {Leaving, Ending, nullptr, BeforeJoin};

// Progress bars live on the GUI thread: a worker has no queue of its own.
void qelvo_qt::WorkerTakeOneMessage() {}
