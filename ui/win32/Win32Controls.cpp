/*
 * Ties each control of the layer to a native child window: a peer's constructor creates the
 * window, its setters send the control's state to it, and its Commanded hands the window's
 * notifications back to the control. The label, check box and edit box also choose their colours
 * when they paint. The edit box goes further and puts its own window procedure before the
 * system's, to catch Enter and pastes of several lines. Some of the calls come back into the peer
 * before they return, so flags and the order of steps matter here.
 */
#include "ui/win32/Win32Controls.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "ui/layer/LineMarks.h"
#include "ui/win32/Win32Text.h"

namespace pagescour::ui::win32 {
namespace {

// Static controls and check boxes paint on the face colour of the form under them.
HBRUSH FaceBrush(HDC dc, COLORREF text) {
  ::SetTextColor(dc, text);
  ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
  // A system colour brush belongs to the system, so whoever receives it must not delete it.
  return ::GetSysColorBrush(COLOR_BTNFACE);
}

// The window property under which an edit box's window keeps the pointer to its peer, from the
// peer's constructor to its destructor.
constexpr const char* EditPeerProperty = "pagescour.edit";

// The clipboard's text, when it holds text.
std::optional<std::wstring> ClipboardText(HWND owner) {
  // Opening fails while another program holds the clipboard; the caller then sees the same nullopt
  // as for a clipboard without text.
  if (!::OpenClipboard(owner)) return std::nullopt;
  std::optional<std::wstring> text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(::GlobalLock(data))) {
      // Copied up to the NUL while the memory is locked. The handle stays the clipboard's and is
      // not freed here.
      text = units;
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

}  // namespace

Win32PanelPeer::Win32PanelPeer(Win32Toolkit& toolkit, Panel& panel)
    : Win32Peer(toolkit, CreateContainerWindow({.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                                .extendedStyle = WS_EX_CONTROLPARENT,
                                                .bounds = toolkit.Scaled(panel.GetBounds()),
                                                .parent = WindowOf(*panel.Parent()),
                                                .id = toolkit.NextControlId(),
                                                .text = panel.Caption()})) {
  handler_ = [this](UINT message, WPARAM wParam, LPARAM lParam) {
    return Handle(message, wParam, lParam);
  };
  // Win32Peer:: is spelled out because this class's own Handle, the message handler, hides the
  // base's window handle.
  SetMessageHandler(Win32Peer::Handle(), &handler_);
}

std::optional<LRESULT> Win32PanelPeer::Handle(UINT message, WPARAM, LPARAM) {
  if (message != WM_PAINT) return std::nullopt;
  PAINTSTRUCT paint;
  // BeginPaint also marks the window as painted; without it Windows would go on sending WM_PAINT.
  HDC dc = ::BeginPaint(Win32Peer::Handle(), &paint);
  RECT client;
  ::GetClientRect(Win32Peer::Handle(), &client);
  ::DrawEdge(dc, &client, BDR_RAISEDOUTER, BF_RECT);
  ::EndPaint(Win32Peer::Handle(), &paint);
  return 0;
}

// Stretched to the control, so at more than 96 dots per inch the banner keeps its place.
Win32ImagePeer::Win32ImagePeer(Win32Toolkit& toolkit, Image& image)
    : Win32Peer(toolkit, CreateControlWindow(toolkit, image, L"STATIC",
                                             SS_BITMAP | SS_NOTIFY | SS_REALSIZECONTROL)),
      image_(image) {}

// Takes the bitmap off the control while the window still exists, before bitmap_ deletes it.
Win32ImagePeer::~Win32ImagePeer() { ::SendMessageW(Handle(), STM_SETIMAGE, IMAGE_BITMAP, 0); }

bool Win32ImagePeer::LoadBitmapResource(const std::string& name) {
  UniqueBitmap bitmap(::LoadBitmapW(::GetModuleHandleW(nullptr), Wide(name).c_str()));
  // A name that does not load leaves the bitmap shown so far in place.
  if (!bitmap) return false;
  ::SendMessageW(Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.get()));
  // The control shows the new bitmap now; the old one may go.
  bitmap_ = std::move(bitmap);
  return true;
}

// The static control reports clicks only because it was made with SS_NOTIFY.
void Win32ImagePeer::Commanded(WORD code) {
  if (code == STN_CLICKED) image_.Click();
}

Win32LabelPeer::Win32LabelPeer(Win32Toolkit& toolkit, Label& label)
    : Win32Peer(toolkit, CreateControlWindow(toolkit, label, L"STATIC", SS_LEFT | SS_NOPREFIX, 0,
                                             label.Caption())),
      layoutBounds_(toolkit.Scaled(label.GetBounds())) {}

void Win32LabelPeer::SetCaption(const std::string& caption) {
  ::SetWindowTextW(Handle(), Wide(caption).c_str());
  FitToText();
}

void Win32LabelPeer::SetFont(const FontSpec& font) {
  // The font must reach the window first: FitToText measures with the font the window reports.
  Win32Peer::SetFont(font);
  FitToText();
}

HBRUSH Win32LabelPeer::Coloured(HDC dc) { return FaceBrush(dc, TextColour()); }

// The layout's size is the floor on each side, so the label can shrink again. With a layout of 100
// by 13, a text of 120 by 16 gives 120 by 16, and a later one of 60 by 16 gives 100 by 16.
void Win32LabelPeer::FitToText() {
  const std::wstring text = Wide(WindowText(Handle()));
  HDC dc = ::GetDC(Handle());
  // A fresh device context does not carry the control's font, so it is selected for measuring and
  // the former one put back before the release.
  HGDIOBJ previous =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, previous);
  ::ReleaseDC(Handle(), dc);
  const int width = std::max<int>(layoutBounds_.right - layoutBounds_.left, size.cx);
  const int height = std::max<int>(layoutBounds_.bottom - layoutBounds_.top, size.cy);
  ::SetWindowPos(Handle(), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Win32CheckBoxPeer::Win32CheckBoxPeer(Win32Toolkit& toolkit, CheckBox& box)
    : Win32Peer(toolkit, CreateControlWindow(toolkit, box, L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP,
                                             0, box.Caption())),
      box_(box) {
  SetChecked(box.Checked());
}

void Win32CheckBoxPeer::SetCaption(const std::string& caption) {
  ::SetWindowTextW(Handle(), Wide(caption).c_str());
}

// BM_SETCHECK raises no BN_CLICKED, so a state set by the program does not come back through
// Commanded.
void Win32CheckBoxPeer::SetChecked(bool checked) {
  ::SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32CheckBoxPeer::Commanded(WORD code) {
  if (code != BN_CLICKED) return;
  // An automatic check box has already switched when it reports the click, so the state read here
  // is the new one.
  box_.SetChecked(::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED);
}

HBRUSH Win32CheckBoxPeer::Coloured(HDC dc) { return FaceBrush(dc, TextColour()); }

Win32EditPeer::Win32EditPeer(Win32Toolkit& toolkit, Edit& edit)
    : Win32Peer(toolkit,
                CreateControlWindow(toolkit, edit, L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP,
                                    WS_EX_CLIENTEDGE, edit.Text())),
      edit_(edit) {
  // An injected script can be long; 0 lifts the limit to the most a single-line box takes.
  ::SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
  ::SetPropA(Handle(), EditPeerProperty, this);
  // The property is set before this line, so the first message to reach WatchPastes finds its
  // peer.
  systemProcedure_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
      Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32EditPeer::WatchPastes)));
}

// The procedure is restored before the property goes: without the property, WatchPastes would pass
// messages to DefWindowProcW instead of the edit box's own procedure.
Win32EditPeer::~Win32EditPeer() {
  // The window outlives this object by a few messages: they go straight to the system's box.
  ::SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProcedure_));
  ::RemovePropA(Handle(), EditPeerProperty);
}

LRESULT CALLBACK Win32EditPeer::WatchPastes(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* peer = static_cast<Win32EditPeer*>(::GetPropA(window, EditPeerProperty));
  if (!peer) return ::DefWindowProcW(window, message, wParam, lParam);
  // Enter in a one-line box only beeps; here it is the user's go.
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    peer->edit_.EnterPressed();
    return 0;
  }
  // The key press above is still translated into this character, and the system's box would beep
  // at it.
  if (message == WM_CHAR && wParam == L'\r') return 0;
  if (message != WM_PASTE) {
    return ::CallWindowProcW(peer->systemProcedure_, window, message, wParam, lParam);
  }
  // The system's one-line box would cut a block at its first line break: a block is put in
  // here, each break shown as the line mark, so that every line is kept.
  const std::optional<std::wstring> pasted =
      ::IsWindowEnabled(window) ? ClipboardText(window) : std::nullopt;
  // Without a line break, or without text to read, the system's own paste does all that is needed.
  if (!pasted || pasted->find_first_of(L"\r\n") == std::wstring::npos) {
    return ::CallWindowProcW(peer->systemProcedure_, window, message, wParam, lParam);
  }
  const std::string text = Narrow(*pasted);
  // Told before the text goes in, since EM_REPLACESEL raises EN_CHANGE at once and so reaches
  // TextEdited before it returns. TRUE lets the user undo the paste.
  peer->edit_.LineBreaksPasted(LineBreakOf(text));
  ::SendMessageW(window, EM_REPLACESEL, TRUE,
                 reinterpret_cast<LPARAM>(Wide(WithLineMarks(text)).c_str()));
  return 0;
}

void Win32EditPeer::SetText(const std::string& text) {
  // EN_CHANGE arrives inside SetWindowTextW, so the flag needs to stand only for that call.
  settingText_ = true;
  ::SetWindowTextW(Handle(), Wide(text).c_str());
  settingText_ = false;
}

void Win32EditPeer::Commanded(WORD code) {
  // EN_CHANGE of the program's own SetText is not the user's: the control fires that one.
  if (code == EN_CHANGE && !settingText_) edit_.TextEdited(WindowText(Handle()));
}

HBRUSH Win32EditPeer::Coloured(HDC dc) {
  // A disabled box gets neither the control's text colour nor the window background.
  if (!::IsWindowEnabled(Handle())) return nullptr;
  ::SetTextColor(dc, TextColour());
  ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
  return ::GetSysColorBrush(COLOR_WINDOW);
}

Win32ButtonPeer::Win32ButtonPeer(Win32Toolkit& toolkit, Button& button)
    : Win32Peer(toolkit, CreateControlWindow(toolkit, button, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP,
                                             0, button.ShownCaption())),
      button_(button) {}

void Win32ButtonPeer::SetCaption(const std::string& caption) {
  ::SetWindowTextW(Handle(), Wide(caption).c_str());
}

void Win32ButtonPeer::Commanded(WORD code) {
  // BN_CLICKED comes for the space bar as well as for the mouse.
  if (code == BN_CLICKED) button_.Click();
}

}  // namespace pagescour::ui::win32
