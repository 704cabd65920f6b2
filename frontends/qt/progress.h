// Progress bars of the widgets port.
//
// A bar's model (range, position, step) is kept here, where the worker that
// drives it reaches it without waiting; the QProgressBar on the GUI thread
// is told a new position only when the filled width would change, and never
// more than one update at a time is on its way, so a step costs the worker
// next to nothing however often it comes. The widget itself is made a frame
// after its bar, and paints at most once a frame.
#pragma once
#include <QProgressBar>
#include <QWidget>

#include <thread>

#include "app/widgets.h"

namespace qelvo_qt {

// The widget the bars are made in (the main window's client area); null
// when there is none. GUI thread only.
void SetBarParent(QWidget* parent);
// The widget of a bar, made now when the bar is younger than a frame; null
// for a bar that is gone. GUI thread only.
QProgressBar* BarWidget(ProgressBar bar);

// Destroys the bars that the thread created and left: a worker's bar goes
// with the worker.
void DestroyBarsOwnedBy(std::thread::id owner);
// Forgets every bar (the window that held them is gone).
void ForgetAllBars();
// The number of bars in use.
int BarCount();

}  // namespace qelvo_qt
