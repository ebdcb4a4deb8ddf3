#pragma once

#include <QFrame>
#include <QLabel>
#include <vector>

#include "ui/layer/StatusBar.h"
#include "ui/qt/QtPeer.h"

namespace pagescour::ui::qt {

// A row of sunken text panels; all but the last keep their width, the last takes the
// rest of the bar. The hint shows as the tooltip of the whole bar.
class QtStatusBarPeer final : public QtPeer<StatusBarPeer> {
 public:
  QtStatusBarPeer(const QtToolkit& toolkit, StatusBar& bar);
  void SetPanelText(std::size_t panel, const std::string& text) override;
  void SetHint(const std::string& hint) override;

 private:
  std::vector<QLabel*> panels_;
};

}  // namespace pagescour::ui::qt
