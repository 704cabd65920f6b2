// The status bar's parts and tip.
#include "frontends/qt/status_bar.h"

#include <algorithm>

#include "frontends/qt/gui_thread.h"

namespace qelvo_qt {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("statusBar");
  setSizeGripEnabled(true);
  for (int part = 0; part < 2; ++part) {
    parts[part] = new QLabel(this);
    parts[part]->setObjectName(QString("statusPart%1").arg(part));
    parts[part]->setTextFormat(Qt::PlainText);
    parts[part]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  }
  tip = new QLabel(this);
  tip->setObjectName("statusTip");
  tip->setTextFormat(Qt::PlainText);
  tip->hide();
}

void StatusBar::SetParts(const std::vector<int32_t>& rightEdges) {
  edges = rightEdges;
  PlaceParts();
}

void StatusBar::ShowTip(const QString& text) {
  tip->setText(text);
  tip->setToolTip(text);
  tip->setVisible(!text.isEmpty());
  PlaceParts();
}

void StatusBar::PlaceParts() {
  const int width = this->width();
  const int height = this->height();
  // A menu item's tip stands alone across the bar, the parts keeping their texts beneath.
  const bool tipShown = !tip->isHidden();
  tip->setGeometry(3, 2, std::max(0, width - height - 3), std::max(0, height - 3));
  const int count = static_cast<int>(std::min<size_t>(edges.size(), 2));
  // Part i spans from the previous part's right edge to its own; an edge of
  // -1 means the bar's right end. The last part leaves room for the size grip.
  int left = 0;
  for (int part = 0; part < 2; ++part) {
    QLabel* label = parts[part];
    if (part >= count) {
      label->hide();
      continue;
    }
    const int edge = edges[part] < 0 ? width : std::min(edges[part], width);
    const int right = part == count - 1 ? std::min(edge, width - height) : edge;
    label->setGeometry(left + 1, 2, std::max(0, right - left - 2), std::max(0, height - 3));
    label->setVisible(!tipShown);
    left = std::max(left, edge);
  }
}

int32_t StatusBar::TextWidth(const QString& text) const {
  const QLabel* label = parts[0];
  // The text, the label's frame and margins, and the gap PlaceParts leaves.
  const QMargins margins = label->contentsMargins();
  return label->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * label->frameWidth() +
         2 * label->margin() + 2 * label->fontMetrics().averageCharWidth() + 2;
}

void StatusBar::SetText(int32_t part, const QString& text) {
  if (part < 0 || part >= 2) return;
  parts[part]->setText(text);
  parts[part]->setToolTip(text);  // the whole text, where the part is narrower
}

void StatusBar::Dock(int32_t width, int32_t height) {
  const int barHeight = this->height();
  setGeometry(0, height - barHeight, width, barHeight);
  NoteGuiChange();
  PlaceParts();
}

}  // namespace qelvo_qt
