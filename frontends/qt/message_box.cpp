// Message boxes with the caller's style: icon, buttons, default and escape.
#include "frontends/qt/message_box.h"

#include <QMessageBox>

#include "app/widgets.h"
#include "frontends/common/message_boxes.h"

namespace qelvo_qt {
namespace {
// Turns a style value into a modal QMessageBox and the user's click back into an answer code. The
// two switches map icons and answers to Qt's values; ShowMessageBox takes the button set from the
// style, runs the box, then searches that same set for the answer whose Qt button was clicked.
QMessageBox::Icon QtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButton QtButton(int32_t answer) {
  switch (answer) {
    case kAnswerOk: return QMessageBox::Ok;
    case kAnswerCancel: return QMessageBox::Cancel;
    case kAnswerYes: return QMessageBox::Yes;
    case kAnswerNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}
}  // namespace

int32_t ShowMessageBox(QWidget* parent, const QString& text, uint32_t style) {
  QMessageBox box(parent);
  box.setWindowTitle("Qelvo");
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setIcon(QtIcon(IconOf(style)));
  const BoxButtons& buttons = ButtonsOf(style);
  QMessageBox::StandardButtons shown;
  for (int32_t i = 0; i < buttons.count; ++i) shown |= QtButton(buttons.answers[i]);
  box.setStandardButtons(shown);
  // Default and escape are looked up among the box's buttons, so both calls must follow
  // setStandardButtons. Enter picks the first answer, which makes the order in buttons.answers
  // matter.
  box.setDefaultButton(QtButton(buttons.answers[0]));
  box.setEscapeButton(QtButton(buttons.dismissed));
  box.exec();
  const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
  // The first match wins, so two answers of one set must not map to the same Qt button.
  for (int32_t i = 0; i < buttons.count; ++i)
    if (QtButton(buttons.answers[i]) == clicked) return buttons.answers[i];
  return buttons.dismissed;  // closed without a button
}

}  // namespace qelvo_qt
