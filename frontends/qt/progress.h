// Progress bars of the widgets port.
//
// A bar's range and position are kept here, where the worker that drives it
// reaches them without waiting; the QProgressBar on the GUI thread is told a
// new position only when the filled width would change, and never more than
// one update at a time is on its way, so a step costs the worker next to
// nothing however often it comes.
#pragma once
#include <cstdint>
#include <thread>

#include "app/widgets.h"

namespace qelvo_qt {

// Destroys the bars that the thread created and left: a worker's bar goes
// with the worker.
void DestroyBarsOwnedBy(std::thread::id owner);
// Forgets every bar (the window that held them is gone).
void ForgetAllBars();
// The number of bars in use.
int BarCount();

// What the bar would show at position in a bar width pixels wide.
int64_t ShownPart(int32_t minimum, int32_t maximum, int32_t position, int32_t width);

}  // namespace qelvo_qt
