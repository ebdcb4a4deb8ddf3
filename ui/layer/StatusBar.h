#pragma once

#include <cstddef>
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

// A bar of text panels along the bottom of a form. Its hint shows as a tooltip.
class StatusBar : public Control {
 public:
  StatusBar(Container& parent, std::string name, Bounds bounds, std::vector<StatusPanel> panels);

  std::size_t PanelCount() const { return panels_.size(); }
  const StatusPanel& Panel(std::size_t index) const { return panels_.at(index); }
  void SetPanelText(std::size_t index, const std::string& text);

 private:
  std::vector<StatusPanel> panels_;
  std::unique_ptr<StatusBarPeer> peer_;
};

}  // namespace pagescour::ui
