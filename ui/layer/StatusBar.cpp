/*
 * Shares a status bar's width out among its panels and passes each new text to the backend widget.
 */
#include "ui/layer/StatusBar.h"

#include <algorithm>
#include <utility>

namespace pagescour::ui {

std::vector<int> PanelWidths(const std::vector<int>& layoutWidths, int barWidth, int lastNeeds) {
  std::vector<int> widths = layoutWidths;
  if (widths.empty()) return widths;
  int used = 0;
  for (std::size_t panel = 0; panel + 1 < widths.size(); ++panel) used += widths[panel];
  int& last = widths.back();
  last = std::max(0, barWidth - used);
  // For layout {100, 50, 80}, a bar of 200 and a need of 90, the last panel starts at 50, takes 40
  // from the first and the result is {60, 50, 90}.
  for (std::size_t panel = 0; panel + 1 < widths.size() && last < lastNeeds; ++panel) {
    const int given = std::min(lastNeeds - last, widths[panel]);
    widths[panel] -= given;
    last += given;
  }
  return widths;
}

StatusBar::StatusBar(Container& parent, std::string name, Bounds bounds,
                     std::vector<StatusPanel> panels)
    : Control(&parent, std::move(name), bounds), panels_(std::move(panels)) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

void StatusBar::SetPanelText(std::size_t index, const std::string& text) {
  // at() throws for a bad index before the peer is touched.
  panels_.at(index).text = text;
  peer_->SetPanelText(index, text);
}

}  // namespace pagescour::ui
