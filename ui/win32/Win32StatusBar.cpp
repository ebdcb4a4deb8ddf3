#include "ui/win32/Win32StatusBar.h"

#include <algorithm>

#include "ui/win32/Win32Text.h"

namespace pagescour::ui::win32 {
namespace {

// The bar's font selected into its device context for as long as this lives.
class BarContext {
 public:
  explicit BarContext(HWND bar) : bar_(bar), dc_(::GetDC(bar)) {
    auto font = reinterpret_cast<HFONT>(::SendMessageW(bar, WM_GETFONT, 0, 0));
    previous_ = ::SelectObject(dc_, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
  }
  ~BarContext() {
    ::SelectObject(dc_, previous_);
    ::ReleaseDC(bar_, dc_);
  }
  BarContext(const BarContext&) = delete;
  BarContext& operator=(const BarContext&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND bar_;
  HDC dc_;
  HGDIOBJ previous_;
};

int WidthOf(HDC dc, const std::wstring& text) {
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The text in room pixels: whole when it fits, else its start and end around an ellipsis.
// Cut between UTF-16 units: a pair cut in two shows as one unknown character beside the ellipsis.
std::wstring ElidedInMiddle(HDC dc, const std::wstring& wide, int room) {
  if (WidthOf(dc, wide) <= room) return wide;
  auto kept = [&wide](std::size_t count) {
    const std::size_t head = (count + 1) / 2;
    return wide.substr(0, head) + L"\u2026" + wide.substr(wide.size() - (count - head));
  };
  // The most characters that fit with the ellipsis, found by halving.
  std::size_t low = 0, high = wide.size();
  while (low < high) {
    const std::size_t middle = (low + high + 1) / 2;
    if (WidthOf(dc, kept(middle)) <= room) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return kept(low);
}

}  // namespace

// The layout gives the bar's place, so the bar does not move itself to the parent's bottom.
Win32StatusBarPeer::Win32StatusBarPeer(Win32Toolkit& toolkit, StatusBar& bar)
    : Win32Peer(toolkit, CreateControlWindow(toolkit, bar, STATUSCLASSNAMEW,
                                             CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER)),
      bar_(bar) {
  for (std::size_t panel = 0; panel < bar.PanelCount(); ++panel) {
    layoutWidths_.push_back(toolkit.Scaled(bar.Panel(panel).width));
    texts_.push_back(bar.Panel(panel).text);
  }
  PlaceParts();

  WindowSpec tip;
  tip.style = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX;
  tip.extendedStyle = WS_EX_TOPMOST;
  tip.parent = ::GetAncestor(Handle(), GA_ROOT);
  tooltip_ = CreateSystemWindow(TOOLTIPS_CLASSW, tip);
  std::wstring hint = Wide(bar.Hint());
  TTTOOLINFOW tool = Tool(hint);
  ::SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32StatusBarPeer::SetPanelText(std::size_t panel, const std::string& text) {
  if (panel >= texts_.size()) return;
  texts_[panel] = text;
  if (panel + 1 == texts_.size()) {
    PlaceParts();  // the last part's width follows its text
  } else {
    ShowText(panel);
  }
}

void Win32StatusBarPeer::SetHint(const std::string& hint) {
  if (!tooltip_) return;  // the control sets its hint before it makes the peer
  std::wstring text = Wide(hint);
  TTTOOLINFOW tool = Tool(text);
  ::SendMessageW(tooltip_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32StatusBarPeer::SetFont(const FontSpec& font) {
  Win32Peer::SetFont(font);
  PlaceParts();
}

LRESULT Win32StatusBarPeer::Notified(NMHDR& header) {
  if (header.code != NM_CLICK) return 0;
  // The bar names the part under the pointer; a click beside every part names none.
  const auto part = reinterpret_cast<NMMOUSE&>(header).dwItemSpec;
  if (part < texts_.size()) bar_.PanelClicked(part);
  return FALSE;
}

int Win32StatusBarPeer::PartPadding() const {
  int borders[3] = {};
  ::SendMessageW(Handle(), SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  // The part's sunken edge on both sides, the bar's gap between parts, and the few pixels
  // the bar leaves before a text.
  return 2 * ::GetSystemMetrics(SM_CXEDGE) + borders[2] + Toolkit().Scaled(8);
}

void Win32StatusBarPeer::PlaceParts() {
  if (texts_.empty()) return;
  RECT client{};
  ::GetClientRect(Handle(), &client);
  int lastNeeds = 0;
  {
    const BarContext context(Handle());
    lastNeeds = WidthOf(context.Get(), Wide(texts_.back())) + PartPadding();
  }
  const std::vector<int> widths = PanelWidths(layoutWidths_, client.right - client.left, lastNeeds);
  const bool moved = widths != widths_;
  widths_ = widths;
  if (moved) {
    std::vector<int> edges;
    int edge = 0;
    for (std::size_t panel = 0; panel < widths_.size(); ++panel) {
      edge += widths_[panel];
      edges.push_back(panel + 1 == widths_.size() ? -1 : edge);
    }
    ::SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  }
  // Texts shortened to the old widths are shortened anew; the last is always set.
  for (std::size_t panel = moved ? 0 : texts_.size() - 1; panel < texts_.size(); ++panel) {
    ShowText(panel);
  }
}

void Win32StatusBarPeer::ShowText(std::size_t panel) {
  std::wstring shown = Wide(texts_[panel]);
  if (panel + 1 < texts_.size()) {
    const BarContext context(Handle());
    shown = ElidedInMiddle(context.Get(), shown, std::max(0, widths_[panel] - PartPadding()));
  }
  ::SendMessageW(Handle(), SB_SETTEXTW, panel, reinterpret_cast<LPARAM>(shown.c_str()));
}

// The whole bar is the tool; the tooltip watches its mouse moves itself.
TTTOOLINFOW Win32StatusBarPeer::Tool(std::wstring& text) const {
  TTTOOLINFOW tool{};
  // The size that every version of the common controls takes, without a manifest too.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = ::GetParent(Handle());
  tool.uId = reinterpret_cast<UINT_PTR>(Handle());
  tool.lpszText = text.data();
  return tool;
}

}  // namespace pagescour::ui::win32
