#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/layer/StandardControls.h"
#include "ui/qt/QtPeer.h"

namespace pagescour::ui::qt {

class QtPanelPeer final : public QtPeer<PanelPeer> {
 public:
  QtPanelPeer(const QtToolkit& toolkit, Panel& panel);
  // The caption is never seen: the panel's children cover it.
  void SetCaption(const std::string&) override {}
};

class QtImagePeer final : public QtPeer<ImagePeer> {
 public:
  QtImagePeer(const QtToolkit& toolkit, Image& image);
  bool LoadBitmapResource(const std::string& name) override;
};

// Sized to its text, as a label that follows its caption: the layout's 12-pixel height
// leaves no room for a CJK font's line spacing.
class QtLabelPeer final : public QtPeer<LabelPeer> {
 public:
  QtLabelPeer(const QtToolkit& toolkit, Label& label);
  void SetCaption(const std::string& caption) override;
  void SetFont(const FontSpec& font) override;

 private:
  void FitToText();
  QLabel* label_;
  QRect layoutBounds_;
};

class QtCheckBoxPeer final : public QtPeer<CheckBoxPeer> {
 public:
  QtCheckBoxPeer(const QtToolkit& toolkit, CheckBox& box);
  void SetCaption(const std::string& caption) override;
  void SetChecked(bool checked) override;

 private:
  QCheckBox* box_;
};

class QtEditPeer final : public QtPeer<EditPeer> {
 public:
  QtEditPeer(const QtToolkit& toolkit, Edit& edit);
  void SetText(const std::string& text) override;

 private:
  QLineEdit* edit_;
};

class QtButtonPeer final : public QtPeer<ButtonPeer> {
 public:
  QtButtonPeer(const QtToolkit& toolkit, Button& button);
  void SetCaption(const std::string& caption) override;

 private:
  QPushButton* button_;
};

}  // namespace pagescour::ui::qt
