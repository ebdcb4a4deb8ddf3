#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/layer/Control.h"
#include "ui/layer/StandardControls.h"
#include "ui/layer/Toolkit.h"

namespace pagescour::ui {

class Application;

using CloseQueryEvent = std::function<void(bool& CanClose)>;

// A top-level window of fixed client size, without a maximise button. Its bounds give the
// position on the screen and the size of the client area.
class Form : public Container {
 public:
  Form(Application& application, std::string name, Bounds clientBounds);

  NotifyEvent OnCreate;
  CloseQueryEvent OnCloseQuery;

  Application& App() const { return application_; }
  Toolkit& Widgets() const override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // Keyboard focus moves through these in this order; focus starts at the first that takes it.
  void SetTabOrder(std::vector<Control*> order);
  const std::vector<Control*>& TabOrder() const { return tabOrder_; }
  // The control that has the focus when the form is shown, where it can take it; otherwise
  // the first in tab order that can.
  void SetActiveControl(Control* control) { activeControl_ = control; }
  // The controls in the order the focus is first offered to them.
  std::vector<Control*> FocusOrder() const;

  // Runs OnCreate; the application calls it once, right after making the form.
  void Created();
  void Show();
  void Refresh();

  // Tries to close the form as the close box does; OnCloseQuery decides.
  void Close();
  bool Closed() const { return closed_; }
  // Backends report every attempt to close here (close box or Close). Runs the close
  // query; true when the form closed.
  bool CloseAttempted();
  // Called once the form has closed; the application ends its loop with the main form.
  void SetClosedListener(std::function<void()> listener) { closedListener_ = std::move(listener); }

 private:
  Application& application_;
  std::string caption_;
  std::vector<Control*> tabOrder_;
  Control* activeControl_ = nullptr;
  bool closed_ = false;
  std::function<void()> closedListener_;
  std::unique_ptr<FormPeer> peer_;
};

}  // namespace pagescour::ui
