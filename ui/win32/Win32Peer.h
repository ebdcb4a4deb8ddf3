#pragma once

#include <string>

#include "ui/layer/Control.h"
#include "ui/win32/Win32Toolkit.h"
#include "ui/win32/Win32Window.h"

namespace pagescour::ui::win32 {

// Any Win32 peer: the window it owns.
class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  virtual HWND Handle() const = 0;
};

// The window of a control's peer (nullptr before the peer exists).
HWND WindowOf(const Control& control);

// A child window of a system class for a control, placed in its parent's window as the
// layout says.
UniqueWindow CreateControlWindow(Win32Toolkit& toolkit, const Control& control,
                                 const wchar_t* className, DWORD style, DWORD extendedStyle = 0,
                                 const std::string& text = {});

inline COLORREF ColourOf(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A peer of the given interface over a window it owns. Kinds add their own calls on top.
template <typename Interface>
class Win32Peer : public Interface, public WindowPeer, public ChildControl {
 public:
  HWND Handle() const override { return window_.get(); }
  void SetEnabled(bool enabled) override { ::EnableWindow(Handle(), enabled ? TRUE : FALSE); }
  // Only the status bar shows its hint; other controls have none in this window.
  void SetHint(const std::string&) override {}
  void SetFont(const FontSpec& font) override {
    textColour_ = ColourOf(font.color);
    ::SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(toolkit_.Font(font.pixelHeight)),
                   TRUE);
  }

 protected:
  Win32Peer(Win32Toolkit& toolkit, UniqueWindow window)
      : toolkit_(toolkit), window_(std::move(window)) {
    AttachChild(Handle(), *this);
  }
  Win32Toolkit& Toolkit() const { return toolkit_; }
  COLORREF TextColour() const { return textColour_; }

 private:
  Win32Toolkit& toolkit_;
  UniqueWindow window_;
  COLORREF textColour_ = RGB(0, 0, 0);
};

}  // namespace pagescour::ui::win32
