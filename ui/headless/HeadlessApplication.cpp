/*
 * Runs the window's controls without a display. The toolkit hands each control a peer that mostly
 * ignores what it is told, while the form's peer passes close requests back to its form and the
 * list's peer remembers the selection. Work reaches the window through a queue of posted calls,
 * which run only when the application is told to process them or while it waits in RunUntil or
 * Run.
 */
#include "ui/headless/HeadlessApplication.h"

#include <memory>
#include <utility>

#include "ui/layer/ListView.h"
#include "ui/layer/StatusBar.h"

namespace pagescour::ui::headless {
namespace {

// The control holds all the state there is; without a display nothing mirrors it.
template <typename Interface>
class NullPeer : public Interface {
 public:
  void SetEnabled(bool) override {}
  void SetHint(const std::string&) override {}
  void SetFont(const FontSpec&) override {}
};

template <typename Interface>
class NullCaptionPeer : public NullPeer<Interface> {
 public:
  void SetCaption(const std::string&) override {}
};

class NullCheckBoxPeer final : public NullCaptionPeer<CheckBoxPeer> {
 public:
  void SetChecked(bool) override {}
};

class NullEditPeer final : public NullPeer<EditPeer> {
 public:
  void SetText(const std::string&) override {}
};

// Reports a bitmap as shown: without a display there is nothing to load it into.
class NullImagePeer final : public NullPeer<ImagePeer> {
 public:
  bool LoadBitmapResource(const std::string&) override { return true; }
};

// Keeps the selection, which only the list's own calls change here.
class HeadlessListViewPeer final : public NullPeer<ListViewPeer> {
 public:
  void BeginAppend(std::size_t, std::size_t) override {}
  void EndAppend() override {}
  std::vector<std::size_t> SelectedRows() const override { return selected_; }
  // The rows are kept as given, unchecked and in the same order, and replace the earlier
  // selection.
  void SelectRows(const std::vector<std::size_t>& rows) override { selected_ = rows; }
  void SetMenu(const std::vector<std::string>&) override {}

 private:
  std::vector<std::size_t> selected_;
};

class NullStatusBarPeer final : public NullPeer<StatusBarPeer> {
 public:
  void SetPanelText(std::size_t, const std::string&) override {}
};

class HeadlessFormPeer final : public NullCaptionPeer<FormPeer> {
 public:
  explicit HeadlessFormPeer(Form& form) : form_(form) {}
  void Show() override {}
  // Goes straight to the form instead of through the queue, so the attempt has been handled when
  // this returns. The form is held by reference and must still exist then.
  void RequestClose() override { form_.CloseAttempted(); }
  void Refresh() override {}
  void SetTabOrder(const std::vector<Control*>&) override {}

 private:
  Form& form_;
};

// The control's type picks the overload. Only the form's peer keeps its control; the others ignore
// the argument.
class HeadlessToolkit final : public Toolkit {
 public:
  std::unique_ptr<FormPeer> MakePeer(Form& form) override {
    return std::make_unique<HeadlessFormPeer>(form);
  }
  std::unique_ptr<PanelPeer> MakePeer(Panel&) override {
    return std::make_unique<NullCaptionPeer<PanelPeer>>();
  }
  std::unique_ptr<ImagePeer> MakePeer(Image&) override { return std::make_unique<NullImagePeer>(); }
  std::unique_ptr<ListViewPeer> MakePeer(ListView&) override {
    return std::make_unique<HeadlessListViewPeer>();
  }
  std::unique_ptr<LabelPeer> MakePeer(Label&) override {
    return std::make_unique<NullCaptionPeer<LabelPeer>>();
  }
  std::unique_ptr<CheckBoxPeer> MakePeer(CheckBox&) override {
    return std::make_unique<NullCheckBoxPeer>();
  }
  std::unique_ptr<EditPeer> MakePeer(Edit&) override { return std::make_unique<NullEditPeer>(); }
  std::unique_ptr<ButtonPeer> MakePeer(Button&) override {
    return std::make_unique<NullCaptionPeer<ButtonPeer>>();
  }
  std::unique_ptr<StatusBarPeer> MakePeer(StatusBar&) override {
    return std::make_unique<NullStatusBarPeer>();
  }
};

// The toolkit has no state of its own, so one instance can serve every application.
HeadlessToolkit& TheToolkit() {
  static HeadlessToolkit toolkit;
  return toolkit;
}

}  // namespace

HeadlessApplication::HeadlessApplication() : Application(std::make_unique<ScriptedDialogs>()) {
  // The cast is unchecked and relies on the base having just been given a ScriptedDialogs; passing
  // another type there would break it.
  script_ = static_cast<ScriptedDialogs*>(&UserDialogs());
}

HeadlessApplication::~HeadlessApplication() = default;

Toolkit& HeadlessApplication::Widgets() { return TheToolkit(); }

void HeadlessApplication::Post(std::function<void()> call) { calls_.Post(std::move(call)); }

std::size_t HeadlessApplication::ProcessPostedCalls() { return calls_.RunAll(); }

// Calls run before the first test of done, so even a zero limit handles what is already queued.
// The deadline is set once, so later calls don't extend it.
bool HeadlessApplication::RunUntil(const std::function<bool()>& done,
                                   std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    ProcessPostedCalls();
    if (done()) return true;
    if (!calls_.WaitUntil(deadline)) {
      // A call posted just as the wait gave up still gets its turn before the final answer.
      ProcessPostedCalls();
      return done();
    }
  }
}

void HeadlessApplication::Run(Form& mainForm) {
  // RunUntil may return at its time limit with the form still open, hence the loop around it.
  mainForm.Show();
  while (!mainForm.Closed()) RunUntil([&mainForm] { return mainForm.Closed(); });
}

}  // namespace pagescour::ui::headless
