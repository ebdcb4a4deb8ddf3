#include "ui/qt/QtForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <functional>

#include "ui/layer/ScreenPlacement.h"

namespace pagescour::ui::qt {
namespace {

class FormWindow final : public QWidget {
 public:
  explicit FormWindow(std::function<bool()> closeAttempted)
      : closeAttempted_(std::move(closeAttempted)) {}

 protected:
  void closeEvent(QCloseEvent* event) override { event->setAccepted(closeAttempted_()); }

 private:
  std::function<bool()> closeAttempted_;
};

// The widgets that take keyboard focus, a container standing for those inside it.
void CollectFocusable(const Control& control, std::vector<QWidget*>& widgets) {
  if (auto* container = dynamic_cast<const Container*>(&control)) {
    for (const Control* child : container->Children()) CollectFocusable(*child, widgets);
  }
  auto* peer = dynamic_cast<const QtWidgetPeer*>(control.Peer());
  if (peer && peer->Widget() && peer->Widget()->focusPolicy() != Qt::NoFocus) {
    widgets.push_back(peer->Widget());
  }
}

std::vector<QWidget*> FocusChain(const std::vector<Control*>& order) {
  std::vector<QWidget*> chain;
  for (const Control* control : order) CollectFocusable(*control, chain);
  return chain;
}

// The window moved inside the work area of its screen, should the layout's place at this scale
// put any of it outside. A window manager gives the frame's size only once the window is
// shown; before that the client area stands for it.
void KeepInsideTheWorkArea(QWidget& window) {
  const QRect frame = window.frameGeometry();
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (!screen) screen = window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const Bounds placed = KeptInsideWorkArea({frame.x(), frame.y(), frame.width(), frame.height()},
                                           {area.x(), area.y(), area.width(), area.height()});
  if (placed.left != frame.x() || placed.top != frame.y()) window.move(placed.left, placed.top);
}

}  // namespace

QtFormPeer::QtFormPeer(const QtToolkit& toolkit, Form& form)
    : QtPeer(toolkit, form, new FormWindow([&form] { return form.CloseAttempted(); })),
      form_(form) {
  QWidget* window = Widget();
  window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
  const Bounds& bounds = form.GetBounds();
  window->move(toolkit.Scaled(bounds.left), toolkit.Scaled(bounds.top));
  window->setFixedSize(toolkit.Scaled(bounds.width), toolkit.Scaled(bounds.height));
  window->setWindowTitle(FromLocal(form.Caption()));
  window->setWindowIcon(QIcon(QStringLiteral(":/pagescour.png")));
}

void QtFormPeer::SetCaption(const std::string& caption) {
  Widget()->setWindowTitle(FromLocal(caption));
}

void QtFormPeer::Show() {
  KeepInsideTheWorkArea(*Widget());
  Widget()->show();
  // Focus starts at the active control, or the first in tab order, that can take it.
  for (QWidget* widget : FocusChain(form_.FocusOrder())) {
    if (widget->isEnabled()) {
      widget->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
}

void QtFormPeer::RequestClose() { Widget()->close(); }

void QtFormPeer::Refresh() { Widget()->repaint(); }

void QtFormPeer::SetTabOrder(const std::vector<Control*>& order) {
  const std::vector<QWidget*> chain = FocusChain(order);
  for (std::size_t index = 1; index < chain.size(); ++index) {
    QWidget::setTabOrder(chain[index - 1], chain[index]);
  }
}

}  // namespace pagescour::ui::qt
