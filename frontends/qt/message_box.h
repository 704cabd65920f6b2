// The message box of the widgets port: text, icon and buttons from the caller's style.
#pragma once
#include <QString>
#include <QWidget>

#include <cstdint>

namespace qelvo_qt {

// Shows the box over parent and returns the answer (kAnswer...); closed
// without a button, the answer the style gives for that.
int32_t ShowMessageBox(QWidget* parent, const QString& text, uint32_t style);

}  // namespace qelvo_qt
