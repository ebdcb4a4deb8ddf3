// The scan commands of the window, driven on the headless backend: sequences of user
// actions and worker ends, each with the state the window must be left in.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/ui/support/HeadlessWindow.h"

namespace pagescour::ui::testing {
namespace {

// Replays scripted user actions against the window and compares the state it ends in with a table.
// Each Sequence pairs a list of steps with one Expected; the fixture's Perform turns a step into a
// call on the form, the scripted dialogs or the worker factory, and RunState reduces the shared
// scan flags to one value. The intermediate states are not checked, so a sequence stops where its
// state matters. Steps that script a dialog answer or a worker failure take effect later, so they
// must stand before the click or close that uses them.
enum class Step {
  TypeCode,       // the code box gets a (further) character
  EmptyCode,      // the code box is emptied
  ClickFullDisk,  // FullDiskButton
  ClickFolder,    // FolderButton
  PickFolder,     // the next folder dialog returns the test's folder
  CancelFolder,   // the next folder dialog is cancelled
  AnswerOk,       // the next close question is answered OK
  AnswerCancel,   // ... Cancel
  CloseWindow,    // the user closes the window
  EndWorker,      // the running worker's body ends
  FailNextWorker  // making the next worker throws
};

// The scan as the shared flags show it. Stopping lasts from the request to stop until the worker's
// end has been handled; a close answered OK leads there too.
enum class Run { Idle, Running, Stopping };

// The table fills this by position, so a new or moved field means changing every row. The counts
// cover the whole sequence, not its last step.
struct Expected {
  // The fields named button3 are compared with FullDiskButton and those named button1 with
  // FolderButton.
  const char* button3;
  bool button3Enabled;
  const char* button1;
  bool button1Enabled;
  const char* panel0;
  Run run;
  // A worker whose making throws is not counted: the sequences with FailNextWorker expect 0 here.
  std::size_t workersMade;
  std::size_t questions;
  std::size_t beeps;
  bool closed;
};

// The name becomes part of the GoogleTest test name, so it must be unique and hold nothing but
// ASCII letters, digits and underscores.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
  Expected expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Sequence& sequence) {
  return out << sequence.name;
}

// The two start captions also stand while a scan is stopping; the Stop caption appears just on the
// button that started the running scan.
constexpr const char* FullDisk = "全盘扫描";
constexpr const char* Folder = "扫描特定路径";
constexpr const char* Stop = "停止扫描";
// Plain Idle means this text. Run is not opened by a using declaration, so its enumerator has to
// be written Run::Idle.
constexpr const char* Idle = "空闲";
constexpr const char* Started = "扫描开始";
// The last status: how the scan ended and how long it took (the test clock's one step).
constexpr const char* Done = "已完成，用时 1.5 秒";
// Expected both after a stop by the button and after a close answered OK, since either one ends
// the scan early.
constexpr const char* Halted = "已停止，用时 1.5 秒";

using enum Step;

// A refused start beeps and disables the clicked button until the code text changes again. In
// fast_clicks_make_one_worker the first click starts, the second stops and the third meets a
// disabled button. Typing enables both; the next two clicks, one on each button, are refused (2
// beeps), and the one after finds its button disabled. Typing again allows two more refusals,
// which gives 4 beeps, 1 worker and both buttons disabled.
const Sequence Sequences[] = {
    {"typing_enables_both",
     {TypeCode},
     {FullDisk, true, Folder, true, Idle, Run::Idle, 0, 0, 0, false}},
    {"emptying_disables_both",
     {TypeCode, EmptyCode},
     {FullDisk, false, Folder, false, Idle, Run::Idle, 0, 0, 0, false}},
    {"full_disk_start",
     {TypeCode, ClickFullDisk},
     {Stop, true, Folder, false, Started, Run::Running, 1, 0, 0, false}},
    {"full_disk_stop",
     {TypeCode, ClickFullDisk, ClickFullDisk},
     {FullDisk, false, Folder, false, Started, Run::Stopping, 1, 0, 0, false}},
    {"full_disk_stop_then_end",
     {TypeCode, ClickFullDisk, ClickFullDisk, EndWorker},
     {FullDisk, true, Folder, true, Halted, Run::Idle, 1, 0, 0, false}},
    {"full_disk_runs_to_its_end",
     {TypeCode, ClickFullDisk, EndWorker},
     {FullDisk, true, Folder, true, Done, Run::Idle, 1, 0, 0, false}},
    {"folder_start",
     {TypeCode, PickFolder, ClickFolder},
     {FullDisk, false, Stop, true, Started, Run::Running, 1, 0, 0, false}},
    {"folder_stop",
     {TypeCode, PickFolder, ClickFolder, ClickFolder},
     {FullDisk, false, Folder, false, Started, Run::Stopping, 1, 0, 0, false}},
    {"folder_stop_then_end",
     {TypeCode, PickFolder, ClickFolder, ClickFolder, EndWorker},
     {FullDisk, true, Folder, true, Halted, Run::Idle, 1, 0, 0, false}},
    {"next_scan_replaces_the_last_status",
     {TypeCode, ClickFullDisk, EndWorker, ClickFullDisk},
     {Stop, true, Folder, false, Started, Run::Running, 2, 0, 0, false}},
    {"folder_cancel_changes_nothing",
     {TypeCode, CancelFolder, ClickFolder},
     {FullDisk, true, Folder, true, Idle, Run::Idle, 0, 0, 0, false}},
    {"folder_cancel_then_close_asks_nothing",
     {TypeCode, CancelFolder, ClickFolder, CloseWindow},
     {FullDisk, true, Folder, true, Idle, Run::Idle, 0, 0, 0, true}},
    {"close_while_idle_asks_nothing",
     {CloseWindow},
     {FullDisk, false, Folder, false, Idle, Run::Idle, 0, 0, 0, true}},
    {"close_after_a_scan_asks_nothing",
     {TypeCode, ClickFullDisk, EndWorker, CloseWindow},
     {FullDisk, true, Folder, true, Done, Run::Idle, 1, 0, 0, true}},
    {"close_running_cancel_keeps_scanning",
     {TypeCode, ClickFullDisk, AnswerCancel, CloseWindow},
     {Stop, true, Folder, false, Started, Run::Running, 1, 1, 0, false}},
    {"close_running_ok_waits_for_worker",
     {TypeCode, ClickFullDisk, AnswerOk, CloseWindow},
     {Stop, true, Folder, false, Started, Run::Stopping, 1, 1, 0, false}},
    {"close_running_ok_closes_at_worker_end",
     {TypeCode, ClickFullDisk, AnswerOk, CloseWindow, EndWorker},
     {FullDisk, true, Folder, true, Halted, Run::Idle, 1, 1, 0, true}},
    {"close_folder_scan_ok_closes_at_worker_end",
     {TypeCode, PickFolder, ClickFolder, AnswerOk, CloseWindow, EndWorker},
     {FullDisk, true, Folder, true, Halted, Run::Idle, 1, 1, 0, true}},
    {"close_while_stopping_asks",
     {TypeCode, ClickFullDisk, ClickFullDisk, AnswerCancel, CloseWindow},
     {FullDisk, false, Folder, false, Started, Run::Stopping, 1, 1, 0, false}},
    {"code_emptied_during_scan",
     {TypeCode, ClickFullDisk, EmptyCode},
     {Stop, false, Folder, false, Started, Run::Running, 1, 0, 0, false}},
    {"code_emptied_during_scan_then_end",
     {TypeCode, ClickFullDisk, EmptyCode, EndWorker},
     {FullDisk, true, Folder, true, Done, Run::Idle, 1, 0, 0, false}},
    {"other_start_refused_while_running",
     {TypeCode, ClickFullDisk, EmptyCode, TypeCode, ClickFolder},
     {Stop, true, Folder, false, Started, Run::Running, 1, 0, 1, false}},
    {"restart_refused_while_stopping",
     {TypeCode, ClickFullDisk, ClickFullDisk, TypeCode, ClickFullDisk},
     {FullDisk, false, Folder, true, Started, Run::Stopping, 1, 0, 1, false}},
    {"restart_after_refusal_and_end",
     {TypeCode, ClickFullDisk, ClickFullDisk, TypeCode, ClickFullDisk, EndWorker, ClickFullDisk},
     {Stop, true, Folder, false, Started, Run::Running, 2, 0, 1, false}},
    {"fast_clicks_make_one_worker",
     {TypeCode, ClickFullDisk, ClickFullDisk, ClickFullDisk, TypeCode, ClickFullDisk, ClickFolder,
      ClickFullDisk, TypeCode, ClickFolder, ClickFullDisk},
     {FullDisk, false, Folder, false, Started, Run::Stopping, 1, 0, 4, false}},
    {"worker_that_cannot_be_made",
     {TypeCode, FailNextWorker, ClickFullDisk},
     {FullDisk, true, Folder, true, Idle, Run::Idle, 0, 0, 0, false}},
    {"worker_that_cannot_be_made_then_close",
     {TypeCode, FailNextWorker, ClickFullDisk, CloseWindow},
     {FullDisk, true, Folder, true, Idle, Run::Idle, 0, 0, 0, true}},
};

// ScanActive alone means running, neither flag means a stop is under way, and ScanDone alone means
// idle.
Run RunState() {
  const ScanState& state = TheScanState();
  if (state.ScanActive && !state.ScanDone) return Run::Running;
  if (!state.ScanActive && !state.ScanDone) return Run::Stopping;
  // ScanDone is surely set by now, so ScanActive would make the one forbidden pair. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value.
  EXPECT_FALSE(state.ScanActive) << "ScanActive and ScanDone both set";
  return Run::Idle;
}

// GoogleTest builds a new fixture for each sequence, so the window, its scripted answers and its
// counters start afresh.
class ScanCommands : public ::testing::TestWithParam<Sequence> {
 protected:
  // Returns void because ASSERT_TRUE needs that. A failed assertion leaves this call, not the loop
  // in the test body.
  void Perform(Step step) {
    MainWindow& form = *window_.form;
    switch (step) {
      case TypeCode:
        // Appending makes each TypeCode a real change of text, even when the box already holds
        // some.
        form.CodeBox.SetText(form.CodeBox.Text() + "x");
        break;
      case EmptyCode:
        form.CodeBox.SetText("");
        break;
      case ClickFullDisk:
        form.FullDiskButton.Click();
        break;
      case ClickFolder:
        form.FolderButton.Click();
        break;
      case PickFolder:
        // Opens nothing yet: the answer waits for the dialog that a later ClickFolder brings up.
        window_.Dialogs().AnswerFolder(folder_.String());
        break;
      case CancelFolder:
        // An empty optional stands for a cancelled dialog.
        window_.Dialogs().AnswerFolder(std::nullopt);
        break;
      case AnswerOk:
        window_.Dialogs().AnswerQuestion(Answer::Ok);
        break;
      case AnswerCancel:
        window_.Dialogs().AnswerQuestion(Answer::Cancel);
        break;
      case CloseWindow:
        form.Close();
        break;
      case EndWorker:
        // Fails when no worker is there to end, which shows up a sequence whose scan never
        // started.
        ASSERT_TRUE(window_.EndWorker());
        break;
      case FailNextWorker:
        window_.workers.FailNext();
        break;
    }
  }

  HeadlessWindow window_;
  TemporaryFolder folder_;
};

TEST_P(ScanCommands, LeaveTheWindowAsExpected) {
  const Sequence& sequence = GetParam();
  for (Step step : sequence.steps) Perform(step);
  // Calls still waiting in the application's queue must run before the state is read, or the
  // checks would see the window halfway.
  window_.app.ProcessPostedCalls();

  const Expected& want = sequence.expected;
  MainWindow& form = *window_.form;
  EXPECT_EQ(form.FullDiskButton.Caption(), want.button3);
  EXPECT_EQ(form.FullDiskButton.Enabled(), want.button3Enabled);
  EXPECT_EQ(form.FolderButton.Caption(), want.button1);
  EXPECT_EQ(form.FolderButton.Enabled(), want.button1Enabled);
  EXPECT_EQ(form.StatusLine.Panel(0).text, want.panel0);
  EXPECT_EQ(RunState(), want.run);
  EXPECT_EQ(window_.workers.Made(), want.workersMade);
  EXPECT_EQ(window_.app.Beeps(), want.beeps);
  EXPECT_EQ(form.Closed(), want.closed);

  std::size_t questions = 0;
  for (const auto& shown : window_.Dialogs().History()) {
    // The history also holds folder dialogs, which must not be counted as close questions.
    if (shown.kind != headless::ScriptedDialogs::Shown::Kind::Question) continue;
    ++questions;
    EXPECT_EQ(shown.text, "扫描尚未结束，确定要关闭程序吗？");
    EXPECT_EQ(shown.caption, "pagescour");
  }
  EXPECT_EQ(questions, want.questions);
  // Together with the next check this ties the dialogs to the script: none without an answer, and
  // no answer left over. An unused AnswerOk, for instance, would mean that closing during a scan
  // never asked.
  EXPECT_EQ(window_.Dialogs().Unexpected(), 0u)
      << "a dialog opened that the sequence did not expect";
  EXPECT_EQ(window_.Dialogs().Unused(), 0u) << "a scripted dialog never opened";
}

// Uses the sequence's name in place of a running number, so one case can be picked out with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Sequences, ScanCommands, ::testing::ValuesIn(Sequences),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pagescour::ui::testing
