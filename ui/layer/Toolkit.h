#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/layer/Control.h"

namespace pagescour::ui {

class Button;
class CheckBox;
class Edit;
class Form;
class Image;
class Label;
class ListView;
class Panel;
class StatusBar;

// The calls each kind of backend widget takes beyond the common ones. A peer is made for
// its control after the control's own state is set up, and reads the starting state from it.

class CaptionPeer : public ControlPeer {
 public:
  virtual void SetCaption(const std::string& caption) = 0;
};

class PanelPeer : public CaptionPeer {};
class ButtonPeer : public CaptionPeer {};
class LabelPeer : public CaptionPeer {};

class CheckBoxPeer : public CaptionPeer {
 public:
  virtual void SetChecked(bool checked) = 0;
};

class EditPeer : public ControlPeer {
 public:
  // Must not report the change back as the user's: the control fires its own event.
  virtual void SetText(const std::string& text) = 0;
};

class ImagePeer : public ControlPeer {
 public:
  // Shows the bitmap the program carries under this resource name; false if it has none.
  virtual bool LoadBitmapResource(const std::string& name) = 0;
};

class ListViewPeer : public ControlPeer {
 public:
  // Rows [first, first + count) are about to be appended to the control's rows; EndAppend
  // follows once they are there.
  virtual void BeginAppend(std::size_t first, std::size_t count) = 0;
  virtual void EndAppend() = 0;
  // The rows the user has selected, in ascending order.
  virtual std::vector<std::size_t> SelectedRows() const = 0;
  // Selects exactly these rows, moves the focus mark to the first and scrolls it into view.
  virtual void SelectRows(const std::vector<std::size_t>& rows) = 0;
  // The context menu's entries, in order; a choice is reported to the list by its index.
  virtual void SetMenu(const std::vector<std::string>& captions) = 0;
};

class StatusBarPeer : public ControlPeer {
 public:
  virtual void SetPanelText(std::size_t panel, const std::string& text) = 0;
  // Clicks on a panel are reported to the bar (StatusBar::PanelClicked) by every peer.
};

class FormPeer : public CaptionPeer {
 public:
  virtual void Show() = 0;
  // Asks the window to close the way the user's close box does; the form decides.
  virtual void RequestClose() = 0;
  // Repaints now rather than at the next idle moment.
  virtual void Refresh() = 0;
  // Keyboard focus moves through these in this order.
  virtual void SetTabOrder(const std::vector<Control*>& order) = 0;
};

// Makes the peers of one backend. The control passed in is fully set up, and its parent's
// peer exists already.
class Toolkit {
 public:
  virtual ~Toolkit() = default;
  virtual std::unique_ptr<FormPeer> MakePeer(Form& form) = 0;
  virtual std::unique_ptr<PanelPeer> MakePeer(Panel& panel) = 0;
  virtual std::unique_ptr<ImagePeer> MakePeer(Image& image) = 0;
  virtual std::unique_ptr<ListViewPeer> MakePeer(ListView& list) = 0;
  virtual std::unique_ptr<LabelPeer> MakePeer(Label& label) = 0;
  virtual std::unique_ptr<CheckBoxPeer> MakePeer(CheckBox& box) = 0;
  virtual std::unique_ptr<EditPeer> MakePeer(Edit& edit) = 0;
  virtual std::unique_ptr<ButtonPeer> MakePeer(Button& button) = 0;
  virtual std::unique_ptr<StatusBarPeer> MakePeer(StatusBar& bar) = 0;
};

}  // namespace pagescour::ui
