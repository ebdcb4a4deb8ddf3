#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/layer/Control.h"
#include "ui/layer/Toolkit.h"

namespace pagescour::ui {

// The form's events are plain callables, wired by the form to its handlers.
using NotifyEvent = std::function<void()>;

// A raised panel that groups controls. Its caption lies under its children.
class Panel : public Container {
 public:
  Panel(Container& parent, std::string name, Bounds bounds, std::string caption);
  const std::string& Caption() const { return caption_; }

 private:
  std::string caption_;
  std::unique_ptr<PanelPeer> peer_;
};

// A picture that can be clicked.
class Image : public Control {
 public:
  Image(Container& parent, std::string name, Bounds bounds);
  NotifyEvent OnClick;

  // Shows the bitmap the program carries under this name; false when it is missing.
  bool LoadBitmapResource(const std::string& resourceName);
  const std::string& LoadedResource() const { return loaded_; }
  // The user clicked the picture.
  void Click();

 private:
  std::string loaded_;
  std::unique_ptr<ImagePeer> peer_;
};

class Label : public Control {
 public:
  Label(Container& parent, std::string name, Bounds bounds, std::string caption);
  const std::string& Caption() const { return caption_; }

 private:
  std::string caption_;
  std::unique_ptr<LabelPeer> peer_;
};

class CheckBox : public Control {
 public:
  CheckBox(Container& parent, std::string name, Bounds bounds, std::string caption);
  const std::string& Caption() const { return caption_; }
  // Fires on every change of the checked state, the user's or the program's.
  NotifyEvent OnChange;

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

 private:
  std::string caption_;
  bool checked_ = false;
  std::unique_ptr<CheckBoxPeer> peer_;
};

// A one-line text box that holds text of several lines: the widget shows each line break as
// a LineMark, and the whole text, lines and all, is the box's tooltip.
class Edit : public Control {
 public:
  Edit(Container& parent, std::string name, Bounds bounds);
  // Fires on every change of the text, the user's or the program's.
  NotifyEvent OnChange;

  // The text with its line breaks.
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // The user changed the text in the widget, which shows it already (with LineMarks).
  void TextEdited(const std::string& shown);
  // The user is putting in text of several lines (a paste) whose line breaks are these: the
  // marks the widget shows for them stand for them from now on.
  void LineBreaksPasted(std::string_view lineBreak);
  // Fires when the user presses Enter in the box.
  NotifyEvent OnEnter;
  void EnterPressed();

 private:
  void TextChanged(std::string text);

  std::string text_;
  std::string lineBreak_ = "\n";
  std::unique_ptr<EditPeer> peer_;
};

class Button : public Control {
 public:
  // mnemonic: the letter that Alt presses the button with, whatever its caption; none for 0.
  Button(Container& parent, std::string name, Bounds bounds, std::string caption,
         char mnemonic = 0);
  NotifyEvent OnClick;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // The caption as the widget shows it: the mnemonic after it as "(&X)", which both toolkits
  // underline and bind to Alt+X.
  std::string ShownCaption() const;
  // A click: fires OnClick unless the button is disabled.
  void Click();

 private:
  std::string caption_;
  char mnemonic_;
  std::unique_ptr<ButtonPeer> peer_;
};

}  // namespace pagescour::ui
