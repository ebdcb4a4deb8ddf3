#include "ui/qt/QtStatusBar.h"

#include <QFontMetrics>
#include <algorithm>

#include "ui/qt/ClickableLabel.h"

namespace pagescour::ui::qt {

QtStatusBarPeer::QtStatusBarPeer(const QtToolkit& toolkit, StatusBar& bar)
    : QtPeer(toolkit, bar, new QFrame(ParentWidgetOf(bar))) {
  for (std::size_t index = 0; index < bar.PanelCount(); ++index) {
    auto* panel = new ClickableLabel(Widget(), [&bar, index] { bar.PanelClicked(index); });
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setContentsMargins(toolkit.Scaled(2), 0, toolkit.Scaled(2), 0);
    // A framed label indents its text by half an "x" of its own accord, which the widths
    // measured here would not know of: the margins above are the whole inset.
    panel->setIndent(0);
    panels_.push_back(panel);
    layoutWidths_.push_back(toolkit.Scaled(bar.Panel(index).width));
    texts_.push_back(FromLocal(bar.Panel(index).text));
  }
  PlacePanels();
}

void QtStatusBarPeer::SetPanelText(std::size_t panel, const std::string& text) {
  if (panel >= panels_.size()) return;
  texts_[panel] = FromLocal(text);
  if (panel + 1 == panels_.size()) {
    PlacePanels();  // the last panel's width follows its text
  } else {
    ShowText(panel);
  }
}

void QtStatusBarPeer::SetHint(const std::string& hint) {
  // A tooltip event goes to the panel under the pointer first; each shows the bar's hint.
  const QString tip = FromLocal(hint);
  Widget()->setToolTip(tip);
  for (QLabel* panel : panels_) panel->setToolTip(tip);
}

void QtStatusBarPeer::SetFont(const FontSpec& font) {
  QtPeer::SetFont(font);
  PlacePanels();
}

void QtStatusBarPeer::PlacePanels() {
  if (panels_.empty()) return;
  QLabel* last = panels_.back();
  const QMargins margins = last->contentsMargins();
  const int frame = 2 * last->frameWidth();
  const int lastNeeds = last->fontMetrics().horizontalAdvance(texts_.back()) + margins.left() +
                        margins.right() + frame + Toolkit().Scaled(2);
  const int spacing = Toolkit().Scaled(2);
  const std::vector<int> widths = PanelWidths(layoutWidths_, Widget()->width(), lastNeeds);
  const int top = Toolkit().Scaled(2);
  const int height = std::max(0, Widget()->height() - top);
  int left = 0;
  for (std::size_t index = 0; index < panels_.size(); ++index) {
    // Each panel but the last leaves the gap to the next inside its share.
    const bool isLast = index + 1 == panels_.size();
    const int width = std::max(0, widths[index] - (isLast ? 0 : spacing));
    panels_[index]->setGeometry(left, top, width, height);
    panels_[index]->setVisible(width > 0);
    left += widths[index];
    ShowText(index);
  }
}

void QtStatusBarPeer::ShowText(std::size_t panel) {
  QLabel* label = panels_[panel];
  if (panel + 1 == panels_.size()) {
    label->setText(texts_[panel]);
    return;
  }
  const int room = std::max(0, label->contentsRect().width());
  label->setText(label->fontMetrics().elidedText(texts_[panel], Qt::ElideMiddle, room));
}

}  // namespace pagescour::ui::qt
