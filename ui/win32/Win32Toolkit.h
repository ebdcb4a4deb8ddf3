#pragma once

#include <map>
#include <memory>

#include "ui/layer/Toolkit.h"
#include "ui/win32/Win32Window.h"

namespace pagescour::ui {
struct Bounds;
}

namespace pagescour::ui::win32 {

class Win32Application;

// Makes native Win32 controls for the layer's controls, scaled from 96 dots per inch to the
// system's.
class Win32Toolkit final : public Toolkit {
 public:
  Win32Toolkit(Win32Application& application, int dotsPerInch);

  Win32Application& App() const { return application_; }
  int Scaled(int pixels) const;
  RECT Scaled(const Bounds& bounds) const;
  // The layout's face at this pixel height (96 dots per inch); the toolkit keeps it.
  HFONT Font(int pixelHeight);
  // Identifiers of child controls, unique in the process, clear of IDOK and IDCANCEL.
  int NextControlId() { return nextControlId_++; }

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
  Win32Application& application_;
  int dotsPerInch_;
  int nextControlId_ = 100;
  std::map<int, UniqueFont> fonts_;
};

}  // namespace pagescour::ui::win32
