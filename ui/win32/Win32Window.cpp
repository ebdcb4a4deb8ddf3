/*
 * Creates windows and brings what child controls report back to their peers. Controls send
 * commands, notifications and colour requests to their parent, so ContainerProcedure first tries
 * RouteToChild, which finds the peer through the property AttachChild set on the child. Next comes
 * the handler stored by SetMessageHandler, and last the system's default; a nullopt passes the
 * message on to the next step. WindowDestroyer removes both links before it destroys a window.
 */
#include "ui/win32/Win32Window.h"

#include <windowsx.h>

#include <vector>

#include "ui/win32/Win32Text.h"

namespace pagescour::ui::win32 {
namespace {

constexpr const wchar_t* ContainerClassName = L"PagescourContainer";
constexpr const char* PeerProperty = "pagescour.peer";

// A window that was never attached gives nullptr, and its messages go on to the container's own
// handler.
ChildControl* PeerOf(HWND window) {
  return window ? static_cast<ChildControl*>(::GetPropA(window, PeerProperty)) : nullptr;
}

std::optional<LRESULT> RouteToChild(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // lParam is 0 for menus, accelerators and the dialog manager's IDOK and IDCANCEL.
      if (ChildControl* peer = PeerOf(reinterpret_cast<HWND>(lParam))) {
        peer->Commanded(HIWORD(wParam));
        return 0;
      }
      return std::nullopt;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (ChildControl* peer = PeerOf(header->hwndFrom)) return peer->Notified(*header);
      return std::nullopt;
    }
    case WM_CONTEXTMENU:
      // A child's default procedure hands the menu request to its parent, naming the child.
      if (ChildControl* peer = PeerOf(reinterpret_cast<HWND>(wParam))) {
        // These macros keep the sign, which LOWORD would lose: points left of the main monitor are
        // negative, and the keyboard's -1 would turn into 65535.
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (peer->ContextMenu(at)) return 0;
      }
      return std::nullopt;
    case WM_NOTIFYFORMAT:
      // Our windows are Unicode ones: list views and tooltips send their "W" notifications.
      return NFR_UNICODE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (ChildControl* peer = PeerOf(reinterpret_cast<HWND>(lParam))) {
        // A null brush means the peer has no colours of its own, and the request goes on.
        if (HBRUSH brush = peer->Coloured(reinterpret_cast<HDC>(wParam))) {
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

LRESULT CALLBACK ContainerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (std::optional<LRESULT> routed = RouteToChild(message, wParam, lParam)) return *routed;
  // Null until SetMessageHandler is called, so messages sent while the window is being created
  // take the default path.
  auto* handler = reinterpret_cast<MessageHandler*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (handler && *handler) {
    if (std::optional<LRESULT> handled = (*handler)(message, wParam, lParam)) return *handled;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterContainerClass() {
  // A class name can be registered only once in a module; the static runs this on the first
  // container window and never again.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ContainerProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    // The program's own icon; the task bar and the title bar show it.
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The class takes a system colour as its index plus one, so that index 0 differs from no
    // brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = ContainerClassName;
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

UniqueWindow CreateWithClass(const wchar_t* className, const WindowSpec& spec) {
  const RECT& r = spec.bounds;
  // The menu parameter holds the identifier for a child window; for a top-level one the same
  // number would be taken for a menu handle.
  const bool child = (spec.style & WS_CHILD) != 0;
  const std::wstring text = Wide(spec.text);
  HWND window =
      ::CreateWindowExW(spec.extendedStyle, className, text.c_str(), spec.style, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, spec.parent,
                        child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)) : nullptr,
                        ::GetModuleHandleW(nullptr), nullptr);
  return UniqueWindow(window);
}

}  // namespace

void WindowDestroyer::operator()(HWND window) const {
  // Destroying a parent destroys its children too, so a child's handle may already be dead here.
  if (!::IsWindow(window)) return;
  // GWLP_USERDATA belongs to the application for every window class, system ones included.
  ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  ::RemovePropA(window, PeerProperty);
  ::DestroyWindow(window);
}

// Stored as a ChildControl pointer because PeerOf reads it back as one: in a class with several
// bases, that address can differ from the object's own.
void AttachChild(HWND window, ChildControl& peer) { ::SetPropA(window, PeerProperty, &peer); }

UniqueWindow CreateContainerWindow(const WindowSpec& spec) {
  RegisterContainerClass();
  return CreateWithClass(ContainerClassName, spec);
}

// The window keeps the pointer and no copy, so the handler must stay in place until the window is
// destroyed or another is set.
void SetMessageHandler(HWND window, MessageHandler* handler) {
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
}

UniqueWindow CreateSystemWindow(const wchar_t* className, const WindowSpec& spec) {
  return CreateWithClass(className, spec);
}

std::string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return {};
  // One more than the length, for the closing zero. The reported length may exceed the real one,
  // so the text is cut to what the second call copied.
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
  const int got = ::GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
  return Narrow(std::wstring_view(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0)));
}

}  // namespace pagescour::ui::win32
