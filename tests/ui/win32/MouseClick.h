#pragma once

// A click of the real mouse, through the system's input queue, as a user's arrives: after
// whatever is posted already, unlike a message sent to the control.

#include "platform/win32/WindowsHeaders.h"

namespace pagescour::ui::testing {

// Brings the window's top-level window to the front and the cursor to the middle of the window.
inline void PointAt(HWND window) {
  ::SetForegroundWindow(::GetAncestor(window, GA_ROOT));
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  ::SetCursorPos((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
}

// Presses and releases the left button where the cursor is; the number of inputs queued (2).
inline UINT SendLeftClick() {
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return ::SendInput(2, clicks, sizeof(INPUT));
}

}  // namespace pagescour::ui::testing
