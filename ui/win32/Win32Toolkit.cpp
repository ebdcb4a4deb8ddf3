/*
 * Makes the native peer for each kind of control and gives the peers what they share: scaling,
 * fonts and control identifiers. CreateControlWindow looks up the parent's window through
 * WindowOf, so a parent needs its peer before its children get theirs.
 */
#include "ui/win32/Win32Toolkit.h"

#include "ui/win32/Win32Controls.h"
#include "ui/win32/Win32Form.h"
#include "ui/win32/Win32ListView.h"
#include "ui/win32/Win32StatusBar.h"

namespace pagescour::ui::win32 {

// A cast across to the peer's other base class, which the layer's interface does not know; a null
// peer gives nullptr.
HWND WindowOf(const Control& control) {
  auto* peer = dynamic_cast<const WindowPeer*>(control.Peer());
  return peer ? peer->Handle() : nullptr;
}

// The control must have a parent, and that parent a window, as the system creates no WS_CHILD
// window without one.
UniqueWindow CreateControlWindow(Win32Toolkit& toolkit, const Control& control,
                                 const wchar_t* className, DWORD style, DWORD extendedStyle,
                                 const std::string& text) {
  return CreateSystemWindow(className, {.style = WS_CHILD | WS_VISIBLE | style,
                                        .extendedStyle = extendedStyle,
                                        .bounds = toolkit.Scaled(control.GetBounds()),
                                        .parent = WindowOf(*control.Parent()),
                                        .id = toolkit.NextControlId(),
                                        .text = text});
}

// A density of 0 or less counts as 96, at which scaling changes nothing.
Win32Toolkit::Win32Toolkit(Win32Application& application, int dotsPerInch)
    : application_(application), dotsPerInch_(dotsPerInch > 0 ? dotsPerInch : 96) {}

int Win32Toolkit::Scaled(int pixels) const { return ::MulDiv(pixels, dotsPerInch_, 96); }

// Position and size are scaled apart, so controls of equal width stay equal wherever they stand.
// At 120 dots per inch, left 10 becomes 13 and width 50 becomes 63, so the right edge is 76, where
// scaling the edge 60 itself would give 75.
RECT Win32Toolkit::Scaled(const Bounds& bounds) const {
  const int left = Scaled(bounds.left);
  const int top = Scaled(bounds.top);
  return {left, top, left + Scaled(bounds.width), top + Scaled(bounds.height)};
}

// The layout's face is a Western bitmap font; asked for with the GB2312 character set, the
// system's font mapper gives the Chinese face that stands in for it, as it does for every
// Chinese program that names it.
HFONT Win32Toolkit::Font(int pixelHeight) {
  // The first request for a height makes an empty entry, filled below; later ones get the same
  // handle. WM_SETFONT does not pass ownership, so the font has to outlive the controls that use
  // it.
  UniqueFont& font = fonts_[pixelHeight];
  if (!font) {
    // A negative height asks for the height of the characters without the internal leading.
    font.reset(::CreateFontA(-Scaled(pixelHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
  }
  return font.get();
}

std::unique_ptr<FormPeer> Win32Toolkit::MakePeer(Form& form) {
  return std::make_unique<Win32FormPeer>(*this, form);
}
std::unique_ptr<PanelPeer> Win32Toolkit::MakePeer(Panel& panel) {
  return std::make_unique<Win32PanelPeer>(*this, panel);
}
std::unique_ptr<ImagePeer> Win32Toolkit::MakePeer(Image& image) {
  return std::make_unique<Win32ImagePeer>(*this, image);
}
std::unique_ptr<ListViewPeer> Win32Toolkit::MakePeer(ListView& list) {
  return std::make_unique<Win32ListViewPeer>(*this, list);
}
std::unique_ptr<LabelPeer> Win32Toolkit::MakePeer(Label& label) {
  return std::make_unique<Win32LabelPeer>(*this, label);
}
std::unique_ptr<CheckBoxPeer> Win32Toolkit::MakePeer(CheckBox& box) {
  return std::make_unique<Win32CheckBoxPeer>(*this, box);
}
std::unique_ptr<EditPeer> Win32Toolkit::MakePeer(Edit& edit) {
  return std::make_unique<Win32EditPeer>(*this, edit);
}
std::unique_ptr<ButtonPeer> Win32Toolkit::MakePeer(Button& button) {
  return std::make_unique<Win32ButtonPeer>(*this, button);
}
std::unique_ptr<StatusBarPeer> Win32Toolkit::MakePeer(StatusBar& bar) {
  return std::make_unique<Win32StatusBarPeer>(*this, bar);
}

}  // namespace pagescour::ui::win32
