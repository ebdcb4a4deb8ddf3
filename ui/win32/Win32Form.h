#pragma once

#include "ui/layer/Form.h"
#include "ui/win32/Win32Peer.h"

namespace pagescour::ui::win32 {

// A top-level window of fixed size with a system menu, a minimise and a close box; every
// way of closing it asks the form first. The dialog manager moves the keyboard focus
// through its controls in tab order.
class Win32FormPeer final : public Win32Peer<FormPeer> {
 public:
  Win32FormPeer(Win32Toolkit& toolkit, Form& form);
  void SetCaption(const std::string& caption) override;
  void Show() override;
  void RequestClose() override;
  void Refresh() override;
  void SetTabOrder(const std::vector<Control*>& order) override;

  // The window styles and the frame around the client area.
  static constexpr DWORD Style =
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  static constexpr DWORD ExtendedStyle = WS_EX_CONTROLPARENT;

 private:
  std::optional<LRESULT> Handle(UINT message, WPARAM wParam, LPARAM lParam);
  Form& form_;
  // The control that had the focus when the window was last deactivated.
  HWND lastFocus_ = nullptr;
  MessageHandler handler_;
};

}  // namespace pagescour::ui::win32
