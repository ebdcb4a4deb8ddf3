#pragma once

#include <QWidget>

#include "ui/layer/Form.h"
#include "ui/qt/QtPeer.h"

namespace pagescour::ui::qt {

// A fixed-size top-level window with a system menu, a minimise and a close box; every
// way of closing it asks the form first.
class QtFormPeer final : public QtPeer<FormPeer> {
 public:
  QtFormPeer(const QtToolkit& toolkit, Form& form);
  void SetCaption(const std::string& caption) override;
  void Show() override;
  void RequestClose() override;
  void Refresh() override;
  void SetTabOrder(const std::vector<Control*>& order) override;

 private:
  Form& form_;
};

}  // namespace pagescour::ui::qt
