#pragma once

#include "ui/layer/StatusBar.h"
#include "ui/win32/Win32Peer.h"

namespace pagescour::ui::win32 {

// A status bar with one part per panel, the last reaching to the bar's end. The hint shows
// as a tooltip over the whole bar: the bar's own part tips show only for clipped texts.
class Win32StatusBarPeer final : public Win32Peer<StatusBarPeer> {
 public:
  Win32StatusBarPeer(Win32Toolkit& toolkit, StatusBar& bar);
  void SetPanelText(std::size_t panel, const std::string& text) override;
  void SetHint(const std::string& hint) override;

  // The tooltip that shows the hint; for tests.
  HWND HintWindow() const { return tooltip_.get(); }

 private:
  TTTOOLINFOA Tool(const std::string& text) const;
  UniqueWindow tooltip_;
};

}  // namespace pagescour::ui::win32
