#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

#include "ui/layer/Control.h"
#include "ui/qt/QtToolkit.h"

namespace pagescour::ui::qt {

// Texts of the layer are bytes in the locale's encoding; Qt's are UTF-16.
inline QString FromLocal(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToLocal(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The part every Qt peer shares: the widget it owns.
class QtWidgetPeer {
 public:
  virtual ~QtWidgetPeer() {
    // A parent widget deletes its children, so the widget may be gone already.
    if (widget_) delete widget_.data();
  }
  QWidget* Widget() const { return widget_.data(); }

 protected:
  explicit QtWidgetPeer(QWidget* widget) : widget_(widget) {}

 private:
  QPointer<QWidget> widget_;
};

// Where a control's widget goes: into its parent control's widget.
QWidget* ParentWidgetOf(const Control& control);

// A peer of the given interface over a widget: placed, named and styled as the control
// says. Kinds add their own calls on top.
template <typename Interface>
class QtPeer : public Interface, public QtWidgetPeer {
 public:
  QtPeer(const QtToolkit& toolkit, const Control& control, QWidget* widget)
      : QtWidgetPeer(widget), toolkit_(toolkit) {
    widget->setObjectName(QString::fromStdString(control.Name()));
    widget->setGeometry(toolkit.Scaled(control.GetBounds()));
  }

  void SetEnabled(bool enabled) override { Widget()->setEnabled(enabled); }
  void SetHint(const std::string& hint) override { Widget()->setToolTip(FromLocal(hint)); }
  void SetFont(const FontSpec& font) override { toolkit_.ApplyFont(*Widget(), font); }

 protected:
  const QtToolkit& Toolkit() const { return toolkit_; }

 private:
  const QtToolkit& toolkit_;
};

}  // namespace pagescour::ui::qt
