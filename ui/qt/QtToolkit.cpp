/*
 * Turns the layer's controls into Qt peers and holds what they share: the screen scale and the
 * font face. Peers call back into Scaled and ApplyFont for their sizes and fonts, and
 * ParentWidgetOf finds the widget a new one goes into. A peer built on QtPeer keeps a reference to
 * the toolkit, so the toolkit must outlive it.
 */
#include "ui/qt/QtToolkit.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/layer/Form.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtListView.h"
#include "ui/qt/QtStatusBar.h"

namespace pagescour::ui::qt {
namespace {

// The layout's 11-pixel form font was made for Latin letters; Chinese glyphs need 12.
constexpr int SmallestChinesePixelHeight = 12;

}  // namespace

// The parent's peer must exist before its children's: without one the result is null, and a widget
// made with a null parent is a top-level window.
QWidget* ParentWidgetOf(const Control& control) {
  const Container* parent = control.Parent();
  if (!parent) return nullptr;
  auto* peer = dynamic_cast<const QtWidgetPeer*>(parent->Peer());
  return peer ? peer->Widget() : nullptr;
}

// A scale of zero or less falls back to 1.0, which leaves layout pixels as they are.
QtToolkit::QtToolkit(double scale, QString fontFamily)
    : scale_(scale > 0 ? scale : 1.0), fontFamily_(std::move(fontFamily)) {}

// Rounds to the nearest pixel, halves away from zero: 11 at 1.25 is 13.75 and gives 14.
int QtToolkit::Scaled(int pixels) const { return static_cast<int>(std::lround(pixels * scale_)); }

QRect QtToolkit::Scaled(const Bounds& bounds) const {
  return QRect(Scaled(bounds.left), Scaled(bounds.top), Scaled(bounds.width),
               Scaled(bounds.height));
}

void QtToolkit::ApplyFont(QWidget& widget, const FontSpec& font) const {
  QFont qfont(fontFamily_);
  // The minimum applies before scaling, so an 11-pixel font at 1.5 becomes 12 and then 18.
  qfont.setPixelSize(Scaled(std::max(font.pixelHeight, SmallestChinesePixelHeight)));
  widget.setFont(qfont);
  // Colour 0 means no colour of its own: the palette stays as it is.
  if (font.color == 0) return;
  // Only the enabled looks: a disabled control keeps the style's grey.
  QPalette palette = widget.palette();
  const QColor color(static_cast<QRgb>(font.color));
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Text, color);
    palette.setColor(group, QPalette::WindowText, color);
  }
  widget.setPalette(palette);
}

std::unique_ptr<FormPeer> QtToolkit::MakePeer(Form& form) {
  return std::make_unique<QtFormPeer>(*this, form);
}
std::unique_ptr<PanelPeer> QtToolkit::MakePeer(Panel& panel) {
  return std::make_unique<QtPanelPeer>(*this, panel);
}
std::unique_ptr<ImagePeer> QtToolkit::MakePeer(Image& image) {
  return std::make_unique<QtImagePeer>(*this, image);
}
std::unique_ptr<ListViewPeer> QtToolkit::MakePeer(ListView& list) {
  return std::make_unique<QtListViewPeer>(*this, list);
}
std::unique_ptr<LabelPeer> QtToolkit::MakePeer(Label& label) {
  return std::make_unique<QtLabelPeer>(*this, label);
}
std::unique_ptr<CheckBoxPeer> QtToolkit::MakePeer(CheckBox& box) {
  return std::make_unique<QtCheckBoxPeer>(*this, box);
}
std::unique_ptr<EditPeer> QtToolkit::MakePeer(Edit& edit) {
  return std::make_unique<QtEditPeer>(*this, edit);
}
std::unique_ptr<ButtonPeer> QtToolkit::MakePeer(Button& button) {
  return std::make_unique<QtButtonPeer>(*this, button);
}
std::unique_ptr<StatusBarPeer> QtToolkit::MakePeer(StatusBar& bar) {
  return std::make_unique<QtStatusBarPeer>(*this, bar);
}

}  // namespace pagescour::ui::qt
