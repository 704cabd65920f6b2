// Qt keys to virtual-key codes.
#include "frontends/qt/virtual_keys.h"

#include "app/notifications.h"

namespace qelvo_qt {

// Keys come out by three routes: the switch for named keys, the character ranges, then the
// function keys. Anything left gives 0.
uint32_t VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace: return kKeyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
  }
  // Qt numbers digits and capital letters by their character codes, so Key_A is already 65 and
  // passes unchanged.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
    return static_cast<uint32_t>(qtKey);
  // The function keys run without gaps, so Key_F5 gives 112 + 4 = 116.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + static_cast<uint32_t>(qtKey - Qt::Key_F1);
  return 0;
}

// Shift+Tab arrives as Key_Backtab, hence the two tests.
bool IsTabKey(const QKeyEvent* key) { return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab; }

}  // namespace qelvo_qt
