/*
 * Each constructor joins the parent, stores its caption if it has one, and only then makes the
 * peer, which is handed the control itself. Later changes go to the peer from here, and user
 * actions come back as method calls that run the handlers. In Edit, both directions meet in
 * TextChanged.
 */
#include "ui/layer/StandardControls.h"

#include <utility>

#include "ui/layer/LineMarks.h"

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
  // The name is recorded only after the peer has loaded the bitmap, so a failed load leaves the
  // earlier name in place.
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
  // Stored before the peer is told, so a peer that reports the change back stops at the comparison
  // above and OnChange runs once.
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
  // Kept for TextEdited, which turns every mark into this one break: once edited, "a\r\nb\nc" has
  // "\r\n" in both places.
  lineBreak_ = LineBreakOf(text);
  peer_->SetText(WithLineMarks(text));
  TextChanged(text);
}

void Edit::TextEdited(const std::string& shown) {
  std::string text = WithoutLineMarks(shown, lineBreak_);
  if (text == text_) return;
  TextChanged(std::move(text));
}

// Affects only later calls to TextEdited, so it has to come before the report of the pasted text.
void Edit::LineBreaksPasted(std::string_view lineBreak) { lineBreak_ = lineBreak; }

void Edit::EnterPressed() {
  if (OnEnter) OnEnter();
}

void Edit::TextChanged(std::string text) {
  // Stored before OnChange runs, so the handler reads the new text.
  text_ = std::move(text);
  // A code of several lines cannot be read in one line: the tooltip shows it whole.
  SetHint(HasLineBreak(text_) ? text_ : std::string());
  if (OnChange) OnChange();
}

Button::Button(Container& parent, std::string name, Bounds bounds, std::string caption,
               char mnemonic)
    : Control(&parent, std::move(name), bounds), caption_(std::move(caption)), mnemonic_(mnemonic) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

void Button::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetCaption(ShownCaption());
}

// The mnemonic is added only for display and caption_ stays plain: "Stop" with 'S' is shown as
// "Stop(&S)".
std::string Button::ShownCaption() const {
  if (mnemonic_ == 0) return caption_;
  return caption_ + "(&" + mnemonic_ + ")";
}

void Button::Click() {
  if (Enabled() && OnClick) OnClick();
}

}  // namespace pagescour::ui
