#include "ui/win32/Win32Form.h"

#include "ui/layer/ScreenPlacement.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Text.h"

namespace pagescour::ui::win32 {
namespace {

// The whole window: the frame at the form's place, around a client area of the form's size.
RECT FrameAround(const Win32Toolkit& toolkit, const Bounds& clientBounds) {
  const RECT client = toolkit.Scaled(clientBounds);
  RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
  ::AdjustWindowRectEx(&frame, Win32FormPeer::Style, FALSE, Win32FormPeer::ExtendedStyle);
  ::OffsetRect(&frame, client.left - frame.left, client.top - frame.top);
  return frame;
}

// The frame moved inside the work area of the screen it is nearest to, should the layout's
// place at this scale put any of it outside.
RECT KeptOnScreen(const RECT& frame) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoW(::MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return frame;
  }
  const RECT& work = monitor.rcWork;
  const Bounds placed = KeptInsideWorkArea(
      {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top},
      {work.left, work.top, work.right - work.left, work.bottom - work.top});
  return {placed.left, placed.top, placed.left + placed.width, placed.top + placed.height};
}

// The first window in tab order that takes the focus: a container stands for those inside it.
HWND FirstFocusable(const std::vector<Control*>& order) {
  for (const Control* control : order) {
    if (auto* container = dynamic_cast<const Container*>(control)) {
      if (HWND inside = FirstFocusable(container->Children())) return inside;
    }
    HWND window = WindowOf(*control);
    const LONG_PTR style = window ? ::GetWindowLongPtrW(window, GWL_STYLE) : 0;
    if ((style & WS_TABSTOP) && ::IsWindowEnabled(window) && ::IsWindowVisible(window)) {
      return window;
    }
  }
  return nullptr;
}

}  // namespace

Win32FormPeer::Win32FormPeer(Win32Toolkit& toolkit, Form& form)
    : Win32Peer(toolkit, CreateContainerWindow(
                             {.style = Style,
                              .extendedStyle = ExtendedStyle,
                              .bounds = KeptOnScreen(FrameAround(toolkit, form.GetBounds())),
                              .text = form.Caption()})),
      form_(form) {
  handler_ = [this](UINT message, WPARAM wParam, LPARAM lParam) {
    return Handle(message, wParam, lParam);
  };
  SetMessageHandler(Win32Peer::Handle(), &handler_);
  toolkit.App().FormCreated(Win32Peer::Handle());
}

void Win32FormPeer::SetCaption(const std::string& caption) {
  ::SetWindowTextW(Win32Peer::Handle(), Wide(caption).c_str());
}

void Win32FormPeer::Show() {
  ::ShowWindow(Win32Peer::Handle(), SW_SHOWNORMAL);
  ::UpdateWindow(Win32Peer::Handle());
  if (HWND first = FirstFocusable(form_.FocusOrder())) ::SetFocus(first);
}

// Sent, not posted: as with the close box, the form has decided when this returns.
void Win32FormPeer::RequestClose() { ::SendMessageW(Win32Peer::Handle(), WM_CLOSE, 0, 0); }

void Win32FormPeer::Refresh() {
  ::RedrawWindow(Win32Peer::Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The dialog manager goes through sibling windows in their z-order, so that order is made
// the tab order; a panel's children keep the order in which they were made.
void Win32FormPeer::SetTabOrder(const std::vector<Control*>& order) {
  HWND previous = HWND_TOP;
  for (const Control* control : order) {
    HWND window = WindowOf(*control);
    if (!window) continue;
    ::SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = window;
  }
}

std::optional<LRESULT> Win32FormPeer::Handle(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      if (form_.CloseAttempted()) ::ShowWindow(Win32Peer::Handle(), SW_HIDE);
      return 0;
    case WM_COMMAND:
      // IDOK and IDCANCEL of the dialog manager (Enter, Escape): the window has no default
      // or cancel button.
      return 0;
    case WM_ACTIVATE:
      // Back from a dialog or another program, the focus returns to the control that had it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(Win32Peer::Handle(), focus)) lastFocus_ = focus;
        return std::nullopt;
      }
      if (lastFocus_ && ::IsWindow(lastFocus_) && ::IsWindowEnabled(lastFocus_)) {
        ::SetFocus(lastFocus_);
        return 0;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace pagescour::ui::win32
