#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/layer/Control.h"
#include "ui/layer/Toolkit.h"

namespace pagescour::ui {

struct StatusPanel {
  int width = 0;  // pixels at 96 dots per inch; the last panel stretches to the bar's end
  std::string text;
};

// The widths panels get in a bar barWidth wide: each its layout width, the last the rest.
// Where the last one's text needs more than that, the panels before it give the width up,
// the first one first, so that the last panel's text is always shown whole.
std::vector<int> PanelWidths(const std::vector<int>& layoutWidths, int barWidth, int lastNeeds);

// A bar of text panels along the bottom of a form. Its hint shows as a tooltip. The last
// panel always shows its whole text (PanelWidths); a text too wide for any other panel is
// shortened with an ellipsis in the middle, never cut at the panel's edge.
class StatusBar : public Control {
 public:
  StatusBar(Container& parent, std::string name, Bounds bounds, std::vector<StatusPanel> panels);

  std::size_t PanelCount() const { return panels_.size(); }
  const StatusPanel& Panel(std::size_t index) const { return panels_.at(index); }
  void SetPanelText(std::size_t index, const std::string& text);

  // A click on the panel at this index.
  std::function<void(std::size_t panel)> OnPanelClick;
  // Peers report a click here.
  void PanelClicked(std::size_t index) {
    if (index < panels_.size() && OnPanelClick) OnPanelClick(index);
  }

 private:
  std::vector<StatusPanel> panels_;
  std::unique_ptr<StatusBarPeer> peer_;
};

}  // namespace pagescour::ui
