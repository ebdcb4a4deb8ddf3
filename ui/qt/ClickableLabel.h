#pragma once

#include <QLabel>
#include <QMouseEvent>
#include <functional>

namespace pagescour::ui::qt {

// A label (a picture, a status panel) that reports a click: a press and a release inside it.
class ClickableLabel final : public QLabel {
 public:
  ClickableLabel(QWidget* parent, std::function<void()> onClick)
      : QLabel(parent), onClick_(std::move(onClick)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      onClick_();
    }
    QLabel::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace pagescour::ui::qt
