/*
 * A control stores each setting first and passes it on only if a peer is attached, so the setters
 * work before and after that point.
 */
#include "ui/layer/Control.h"

#include <utility>

namespace pagescour::ui {

Control::Control(Container* parent, std::string name, Bounds bounds)
    : parent_(parent), name_(std::move(name)), bounds_(bounds) {
  if (parent_) parent_->Adopt(*this);
}

Toolkit& Control::Widgets() const { return parent_->Widgets(); }

// The call climbs from parent to parent until an override such as Form's answers it.
Toolkit& Container::Widgets() const { return Parent()->Widgets(); }

void Control::Attach(ControlPeer& peer) {
  peer_ = &peer;
  peer_->SetEnabled(enabled_);
  peer_->SetFont(font_);
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (peer_) peer_->SetEnabled(enabled);
}

void Control::SetHint(const std::string& hint) {
  hint_ = hint;
  if (peer_) peer_->SetHint(hint);
}

void Control::SetFont(const FontSpec& font) {
  font_ = font;
  if (peer_) peer_->SetFont(font);
}

}  // namespace pagescour::ui
