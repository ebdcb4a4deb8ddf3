#pragma once

// The window plumbing every Win32 peer shares: owning handles, our own window class for the
// form and its panels, and the way a child control's notifications reach its peer. Windows are
// Unicode ones; texts are the layer's UTF-8 and go to the "W" entry points (Win32Text.h).

#include "platform/win32/WindowsHeaders.h"
// The common controls' header needs the types of windows.h before it.
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace pagescour::ui::win32 {

// Destroys a window that this program created, after cutting it off from its peer, whose
// members may already be gone while the window still receives its last messages.
struct WindowDestroyer {
  void operator()(HWND window) const;
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

template <typename Handle>
struct GdiObjectDeleter {
  void operator()(Handle object) const { ::DeleteObject(object); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter<HFONT>>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter<HBITMAP>>;

// What a parent window hands on to the peer of one of its child controls.
class ChildControl {
 public:
  virtual ~ChildControl() = default;
  // WM_COMMAND from the control, with its notification code.
  virtual void Commanded(WORD) {}
  // WM_NOTIFY from the control; the result goes back to it.
  virtual LRESULT Notified(NMHDR&) { return 0; }
  // WM_CTLCOLOR* for the control: the background brush, or nullptr for the system's colours.
  virtual HBRUSH Coloured(HDC) { return nullptr; }
  // WM_CONTEXTMENU for the control, at a point on the screen or (-1, -1) from the keyboard;
  // false leaves it to the default.
  virtual bool ContextMenu(POINT) { return false; }
};

// Links a child control's window to its peer, so its parent finds the peer.
void AttachChild(HWND window, ChildControl& peer);

// Handles a message sent to one of our own windows; nullopt leaves it to the default.
using MessageHandler = std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)>;

struct WindowSpec {
  DWORD style = 0;
  DWORD extendedStyle = 0;
  RECT bounds{};  // the whole window, in the parent's client coordinates or the screen's
  HWND parent = nullptr;
  int id = 0;  // child windows only
  std::string text;
};

// A window of the program's own class: the form or a panel. Children's notifications go to
// their peers; every other message to the handler set on it, if any.
UniqueWindow CreateContainerWindow(const WindowSpec& spec);
// The handler must outlive the window or be detached from it, as WindowDestroyer does.
void SetMessageHandler(HWND window, MessageHandler* handler);

// A window of a system class (button, edit, list view ...).
UniqueWindow CreateSystemWindow(const wchar_t* className, const WindowSpec& spec);

// The window's text as the layer holds it, in UTF-8.
std::string WindowText(HWND window);

}  // namespace pagescour::ui::win32
