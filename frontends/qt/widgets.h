// The Qt front end's widgets table, and the parts of it that files other
// than widgets.cpp define.
#pragma once
#include <cstdint>

#include "app/widgets.h"

struct WorkerHooks;

namespace qelvo_qt {

// Installs the table of the Qt window and its workers' hooks: before the
// window is created.
void InstallQtWidgets();
extern const WorkerHooks qtWorkerHooks;  // workers.cpp

// Progress bars (progress.cpp).
ProgressBar ProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height);
void ProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height);
void ProgressSetStep(ProgressBar bar, int32_t step);
void ProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum);
void ProgressSetPos(ProgressBar bar, int32_t position);
void ProgressStep(ProgressBar bar);
void ProgressDestroy(ProgressBar bar);

// A worker's look at its own message queue (workers.cpp).
void WorkerTakeOneMessage();

}  // namespace qelvo_qt
