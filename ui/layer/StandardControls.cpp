#include "ui/layer/StandardControls.h"

#include <utility>

namespace pagescour::ui {

Panel::Panel(Container& parent, std::string name, Bounds bounds, std::string caption)
    : Container(&parent, std::move(name), bounds), caption_(std::move(caption)) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

Image::Image(Container& parent, std::string name, Bounds bounds)
    : Control(&parent, std::move(name), bounds) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

bool Image::LoadBitmapResource(const std::string& resourceName) {
  if (!peer_->LoadBitmapResource(resourceName)) return false;
  loaded_ = resourceName;
  return true;
}

void Image::Click() {
  if (Enabled() && OnClick) OnClick();
}

Label::Label(Container& parent, std::string name, Bounds bounds, std::string caption)
    : Control(&parent, std::move(name), bounds), caption_(std::move(caption)) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

CheckBox::CheckBox(Container& parent, std::string name, Bounds bounds, std::string caption)
    : Control(&parent, std::move(name), bounds), caption_(std::move(caption)) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

void CheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  peer_->SetChecked(checked);
  if (OnChange) OnChange();
}

Edit::Edit(Container& parent, std::string name, Bounds bounds)
    : Control(&parent, std::move(name), bounds) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

void Edit::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  peer_->SetText(text);
  if (OnChange) OnChange();
}

void Edit::TextEdited(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  if (OnChange) OnChange();
}

void Edit::LinesDropped() {
  if (OnLinesDropped) OnLinesDropped();
}

Button::Button(Container& parent, std::string name, Bounds bounds, std::string caption)
    : Control(&parent, std::move(name), bounds), caption_(std::move(caption)) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

void Button::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetCaption(caption);
}

void Button::Click() {
  if (Enabled() && OnClick) OnClick();
}

}  // namespace pagescour::ui
