#pragma once

#include <functional>

#include "ui/layer/StandardControls.h"
#include "ui/win32/Win32Peer.h"

namespace pagescour::ui::win32 {

// A raised panel of our own window class, a control parent for the dialog manager so that
// the keyboard reaches the controls inside it.
class Win32PanelPeer final : public Win32Peer<PanelPeer> {
 public:
  Win32PanelPeer(Win32Toolkit& toolkit, Panel& panel);
  // The caption is never seen: the panel's children cover it.
  void SetCaption(const std::string&) override {}

 private:
  std::optional<LRESULT> Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Goes before the window, which the base destroys, but is detached from it first.
  MessageHandler handler_;
};

// A static control showing a bitmap of the program's resources, reporting clicks.
class Win32ImagePeer final : public Win32Peer<ImagePeer> {
 public:
  Win32ImagePeer(Win32Toolkit& toolkit, Image& image);
  ~Win32ImagePeer() override;
  bool LoadBitmapResource(const std::string& name) override;
  void Commanded(WORD code) override;

 private:
  Image& image_;
  UniqueBitmap bitmap_;
};

// Grows to its text where the layout's height is too small for a Chinese font.
class Win32LabelPeer final : public Win32Peer<LabelPeer> {
 public:
  Win32LabelPeer(Win32Toolkit& toolkit, Label& label);
  void SetCaption(const std::string& caption) override;
  void SetFont(const FontSpec& font) override;
  HBRUSH Coloured(HDC dc) override;

 private:
  void FitToText();
  RECT layoutBounds_;
};

class Win32CheckBoxPeer final : public Win32Peer<CheckBoxPeer> {
 public:
  Win32CheckBoxPeer(Win32Toolkit& toolkit, CheckBox& box);
  void SetCaption(const std::string& caption) override;
  void SetChecked(bool checked) override;
  void Commanded(WORD code) override;
  HBRUSH Coloured(HDC dc) override;

 private:
  CheckBox& box_;
};

// A single-line edit box, scrolling sideways for a long code. The system's box keeps only
// the first line of a paste without a word; the peer watches pastes to tell the control.
class Win32EditPeer final : public Win32Peer<EditPeer> {
 public:
  Win32EditPeer(Win32Toolkit& toolkit, Edit& edit);
  ~Win32EditPeer() override;
  void SetText(const std::string& text) override;
  void Commanded(WORD code) override;
  HBRUSH Coloured(HDC dc) override;

 private:
  static LRESULT CALLBACK WatchPastes(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  Edit& edit_;
  bool settingText_ = false;
  WNDPROC systemProcedure_ = nullptr;
};

class Win32ButtonPeer final : public Win32Peer<ButtonPeer> {
 public:
  Win32ButtonPeer(Win32Toolkit& toolkit, Button& button);
  void SetCaption(const std::string& caption) override;
  void Commanded(WORD code) override;

 private:
  Button& button_;
};

}  // namespace pagescour::ui::win32
