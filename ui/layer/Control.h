#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pagescour::ui {

class Application;
class Container;
class Toolkit;

// Position and size inside the parent, in pixels at 96 dots per inch. Backends scale them
// to the screen, so a layout reads the same as the form designer wrote it.
struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// A font as the layout asks for it: the pixel height and the text colour (0xRRGGBB). The
// face is left to the backend, which picks one that has the Chinese glyphs.
struct FontSpec {
  int pixelHeight = 11;
  std::uint32_t color = 0x000000;
};

inline constexpr std::uint32_t Navy = 0x000080;
inline constexpr std::uint32_t Red = 0xFF0000;

// What every backend widget can be told. Each control kind extends it with its own calls.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetHint(const std::string& hint) = 0;
  virtual void SetFont(const FontSpec& font) = 0;
};

// One control of a form. The control holds the state (so tests read it without a display);
// its peer mirrors that state in a real widget and reports the user's actions back.
// Controls are used on the UI thread only.
class Control {
 public:
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  const Bounds& GetBounds() const { return bounds_; }
  Container* Parent() const { return parent_; }
  ControlPeer* Peer() const { return peer_; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  const FontSpec& Font() const { return font_; }
  void SetFont(const FontSpec& font);

 protected:
  Control(Container* parent, std::string name, Bounds bounds);
  // The toolkit that makes this control's peer: the one of the form it sits on.
  Toolkit& Widgets() const;
  // Derived controls create their typed peer and hand the common part here.
  void Attach(ControlPeer& peer);

 private:
  Container* parent_;
  std::string name_;
  Bounds bounds_;
  ControlPeer* peer_ = nullptr;
  bool enabled_ = true;
  std::string hint_;
  FontSpec font_;
};

// A control that holds others: a panel or a form.
class Container : public Control {
 public:
  const std::vector<Control*>& Children() const { return children_; }
  virtual Toolkit& Widgets() const;

 protected:
  using Control::Control;

 private:
  friend class Control;
  void Adopt(Control& child) { children_.push_back(&child); }
  std::vector<Control*> children_;
};

}  // namespace pagescour::ui
