#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <vector>

#include "ui/layer/StatusBar.h"
#include "ui/qt/QtPeer.h"

namespace pagescour::ui::qt {

// A row of sunken text panels, placed by the layer's PanelWidths: the last panel always shows
// its whole text, and a text too long for another panel loses its middle to an ellipsis. The
// hint shows as the tooltip of the whole bar.
class QtStatusBarPeer final : public QtPeer<StatusBarPeer> {
 public:
  QtStatusBarPeer(const QtToolkit& toolkit, StatusBar& bar);
  void SetPanelText(std::size_t panel, const std::string& text) override;
  void SetHint(const std::string& hint) override;
  void SetFont(const FontSpec& font) override;

 private:
  void PlacePanels();
  void ShowText(std::size_t panel);

  std::vector<int> layoutWidths_;
  std::vector<QString> texts_;  // whole, as the control holds them
  std::vector<QLabel*> panels_;
};

}  // namespace pagescour::ui::qt
