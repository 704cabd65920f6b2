// The status bar: two parts the widgets port places by their right edges,
// and over them the status tip of the highlighted menu item.
#pragma once
#include <QLabel>
#include <QStatusBar>
#include <QString>

#include <cstdint>
#include <vector>

namespace qelvo_qt {

class StatusBar : public QStatusBar {
 public:
  explicit StatusBar(QWidget* parent);

  QLabel* Part(int part) const { return parts[part]; }
  QLabel* Tip() const { return tip; }
  // Part i spans from part i-1's right edge to its own; -1: the bar's right end.
  void SetParts(const std::vector<int32_t>& rightEdges);
  // The width a part needs to show text whole.
  int32_t TextWidth(const QString& text) const;
  void SetText(int32_t part, const QString& text);
  // The bar along the bottom of a client area of that size.
  void Dock(int32_t width, int32_t height);
  // A menu item's tip over the parts while it is highlighted; empty: the parts again.
  void ShowTip(const QString& text);

 private:
  void PlaceParts();

  QLabel* parts[2] = {nullptr, nullptr};
  QLabel* tip = nullptr;
  std::vector<int32_t> edges;
};

}  // namespace qelvo_qt
