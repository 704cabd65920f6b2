// The virtual-key codes of Qt keys, as the portable key handlers take them.
#pragma once
#include <QKeyEvent>

#include <cstdint>

namespace qelvo_qt {

// The virtual-key code of a Qt key (0 for a key without one).
uint32_t VirtualKeyOf(int qtKey);

// Tab or Shift+Tab: the keys Qt would move the focus with.
bool IsTabKey(const QKeyEvent* key);

}  // namespace qelvo_qt
