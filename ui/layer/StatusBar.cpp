#include "ui/layer/StatusBar.h"

#include <utility>

namespace pagescour::ui {

StatusBar::StatusBar(Container& parent, std::string name, Bounds bounds,
                     std::vector<StatusPanel> panels)
    : Control(&parent, std::move(name), bounds), panels_(std::move(panels)) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

void StatusBar::SetPanelText(std::size_t index, const std::string& text) {
  panels_.at(index).text = text;
  peer_->SetPanelText(index, text);
}

}  // namespace pagescour::ui
