#pragma once

#include <vector>

#include "ui/layer/StatusBar.h"
#include "ui/win32/Win32Peer.h"

namespace pagescour::ui::win32 {

// A status bar with one part per panel, placed by the layer's PanelWidths: the last part
// always shows its whole text, and a text too long for another part loses its middle to an
// ellipsis. The hint shows as a tooltip over the whole bar: the bar's own part tips show
// only for clipped texts.
class Win32StatusBarPeer final : public Win32Peer<StatusBarPeer> {
 public:
  Win32StatusBarPeer(Win32Toolkit& toolkit, StatusBar& bar);
  void SetPanelText(std::size_t panel, const std::string& text) override;
  void SetHint(const std::string& hint) override;
  void SetFont(const FontSpec& font) override;
  LRESULT Notified(NMHDR& header) override;

  // The tooltip that shows the hint; for tests.
  HWND HintWindow() const { return tooltip_.get(); }

 private:
  void PlaceParts();
  void ShowText(std::size_t panel);
  // What a part takes beyond its text: its edges and the bar's inner margins.
  int PartPadding() const;
  // The tool over the whole bar; it points into text, which must outlive its use.
  TTTOOLINFOW Tool(std::wstring& text) const;

  StatusBar& bar_;
  std::vector<int> layoutWidths_;
  std::vector<std::string> texts_;  // whole, as the control holds them
  std::vector<int> widths_;
  UniqueWindow tooltip_;
};

}  // namespace pagescour::ui::win32
