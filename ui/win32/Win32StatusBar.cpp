#include "ui/win32/Win32StatusBar.h"

#include <vector>

namespace pagescour::ui::win32 {

// The layout gives the bar's place, so the bar does not move itself to the parent's bottom.
Win32StatusBarPeer::Win32StatusBarPeer(Win32Toolkit& toolkit, StatusBar& bar)
    : Win32Peer(toolkit, CreateControlWindow(toolkit, bar, STATUSCLASSNAMEA,
                                             CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER)) {
  std::vector<int> edges;
  int edge = 0;
  for (std::size_t panel = 0; panel < bar.PanelCount(); ++panel) {
    edge += toolkit.Scaled(bar.Panel(panel).width);
    edges.push_back(panel + 1 == bar.PanelCount() ? -1 : edge);
  }
  ::SendMessageA(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (std::size_t panel = 0; panel < bar.PanelCount(); ++panel) {
    SetPanelText(panel, bar.Panel(panel).text);
  }

  WindowSpec tip;
  tip.style = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX;
  tip.extendedStyle = WS_EX_TOPMOST;
  tip.parent = ::GetAncestor(Handle(), GA_ROOT);
  tooltip_ = CreateSystemWindow(TOOLTIPS_CLASSA, tip);
  TTTOOLINFOA tool = Tool(bar.Hint());
  ::SendMessageA(tooltip_.get(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32StatusBarPeer::SetPanelText(std::size_t panel, const std::string& text) {
  ::SendMessageA(Handle(), SB_SETTEXTA, panel, reinterpret_cast<LPARAM>(text.c_str()));
}

void Win32StatusBarPeer::SetHint(const std::string& hint) {
  if (!tooltip_) return;  // the control sets its hint before it makes the peer
  TTTOOLINFOA tool = Tool(hint);
  ::SendMessageA(tooltip_.get(), TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

// The whole bar is the tool; the tooltip watches its mouse moves itself.
TTTOOLINFOA Win32StatusBarPeer::Tool(const std::string& text) const {
  TTTOOLINFOA tool{};
  // The size that every version of the common controls takes, without a manifest too.
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = ::GetParent(Handle());
  tool.uId = reinterpret_cast<UINT_PTR>(Handle());
  tool.lpszText = const_cast<char*>(text.c_str());
  return tool;
}

}  // namespace pagescour::ui::win32
