/*
 * Closing passes through one gate: Close only asks the peer, the backend reports the attempt to
 * CloseAttempted, and there the query decides. A closed form stays closed, and later calls to Show
 * do nothing.
 */
#include "ui/layer/Form.h"

#include <utility>

#include "ui/layer/Application.h"

namespace pagescour::ui {

Form::Form(Application& application, std::string name, Bounds clientBounds)
    : Container(nullptr, std::move(name), clientBounds),
      application_(application),
      caption_(Name()) {
  peer_ = application_.Widgets().MakePeer(*this);
  Attach(*peer_);
}

Toolkit& Form::Widgets() const { return application_.Widgets(); }

void Form::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetCaption(caption);
}

void Form::SetTabOrder(std::vector<Control*> order) {
  tabOrder_ = std::move(order);
  peer_->SetTabOrder(tabOrder_);
}

void Form::Created() {
  if (OnCreate) OnCreate();
}

void Form::Show() {
  if (closed_) return;
  peer_->Show();
}

void Form::Refresh() { peer_->Refresh(); }

void Form::Close() {
  if (!closed_) peer_->RequestClose();
}

bool Form::CloseAttempted() {
  if (closed_) return true;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  // The query may have run a modal loop in which something else closed the form.
  if (!canClose || closed_) return closed_;
  // Set before the listener runs, so a listener that tries to close the form again finds it closed
  // and is not called twice.
  closed_ = true;
  if (closedListener_) closedListener_();
  return true;
}

std::vector<Control*> Form::FocusOrder() const {
  std::vector<Control*> order = tabOrder_;
  // The active control also keeps its place in the tab order: with A, B, C and B active, the
  // result is B, A, B, C.
  if (activeControl_ != nullptr) order.insert(order.begin(), activeControl_);
  return order;
}

}  // namespace pagescour::ui
