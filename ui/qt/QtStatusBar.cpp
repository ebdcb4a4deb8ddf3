#include "ui/qt/QtStatusBar.h"

#include <QHBoxLayout>

namespace pagescour::ui::qt {

QtStatusBarPeer::QtStatusBarPeer(const QtToolkit& toolkit, StatusBar& bar)
    : QtPeer(toolkit, bar, new QFrame(ParentWidgetOf(bar))) {
  auto* layout = new QHBoxLayout(Widget());
  layout->setContentsMargins(0, toolkit.Scaled(2), 0, 0);
  layout->setSpacing(toolkit.Scaled(2));
  for (std::size_t index = 0; index < bar.PanelCount(); ++index) {
    auto* panel = new QLabel(FromLocal(bar.Panel(index).text), Widget());
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setContentsMargins(toolkit.Scaled(2), 0, toolkit.Scaled(2), 0);
    const bool last = index + 1 == bar.PanelCount();
    if (last) {
      // Takes what is left, however long its text.
      panel->setMinimumWidth(1);
      panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      layout->addWidget(panel, 1);
    } else {
      // A long path is cut at the panel's edge rather than widening it.
      panel->setFixedWidth(toolkit.Scaled(bar.Panel(index).width));
      panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
      layout->addWidget(panel);
    }
    panels_.push_back(panel);
  }
}

void QtStatusBarPeer::SetPanelText(std::size_t panel, const std::string& text) {
  if (panel < panels_.size()) panels_[panel]->setText(FromLocal(text));
}

void QtStatusBarPeer::SetHint(const std::string& hint) {
  // A tooltip event goes to the panel under the pointer first; each shows the bar's hint.
  const QString tip = FromLocal(hint);
  Widget()->setToolTip(tip);
  for (QLabel* panel : panels_) panel->setToolTip(tip);
}

}  // namespace pagescour::ui::qt
