#pragma once

#include <QRect>
#include <QString>
#include <memory>

#include "ui/layer/Toolkit.h"

class QWidget;

namespace pagescour::ui::qt {

// Makes Qt widgets for the layer's controls, scaled from 96 dots per inch to the screen.
class QtToolkit final : public Toolkit {
 public:
  // scale: the screen's dots per inch over 96. fontFamily: a face with Chinese glyphs.
  QtToolkit(double scale, QString fontFamily);

  int Scaled(int pixels) const;
  QRect Scaled(const Bounds& bounds) const;
  // The face, the pixel height (never below what Chinese glyphs need) and the colour.
  void ApplyFont(QWidget& widget, const FontSpec& font) const;

  std::unique_ptr<FormPeer> MakePeer(Form& form) override;
  std::unique_ptr<PanelPeer> MakePeer(Panel& panel) override;
  std::unique_ptr<ImagePeer> MakePeer(Image& image) override;
  std::unique_ptr<ListViewPeer> MakePeer(ListView& list) override;
  std::unique_ptr<LabelPeer> MakePeer(Label& label) override;
  std::unique_ptr<CheckBoxPeer> MakePeer(CheckBox& box) override;
  std::unique_ptr<EditPeer> MakePeer(Edit& edit) override;
  std::unique_ptr<ButtonPeer> MakePeer(Button& button) override;
  std::unique_ptr<StatusBarPeer> MakePeer(StatusBar& bar) override;

 private:
  double scale_;
  QString fontFamily_;
};

}  // namespace pagescour::ui::qt
