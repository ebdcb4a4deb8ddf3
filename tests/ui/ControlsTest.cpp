// The controls layer's own rules, on the headless backend.
#include <gtest/gtest.h>

#include "tests/ui/support/HeadlessWindow.h"
#include "ui/layer/Form.h"
#include "ui/layer/ListView.h"
#include "ui/layer/ScreenPlacement.h"
#include "ui/layer/StatusBar.h"

namespace pagescour::ui::testing {
namespace {

// Exercises a form and its controls on a headless backend, and checks the layout and dialog
// helpers with tables of cases. The fixture makes a form with one control of each kind that the
// tests need; a test then calls the controls directly, either as the program would (SetText,
// AppendRow) or as the backend would on user input (TextEdited, CaptionEdited), and looks at the
// callbacks and the state left behind. The table tests need no form and run one function per row,
// with the row's name in the trace of a failure.
class BareForm : public Form {
 public:
  explicit BareForm(Application& application)
      : Form(application, "Form9", {0, 0, 200, 100}),
        button(*this, "Go", {0, 0, 50, 20}, "go"),
        edit(*this, "Text", {0, 30, 100, 20}),
        list(*this, "List", {0, 60, 200, 40}, {{"a", 100}, {"b", 50}}) {}
  Button button;
  Edit edit;
  ListView list;
};

struct Layer : ::testing::Test {
  // Declared before the form because the form's initializer calls it; being destroyed in reverse
  // order, the form goes while its application still exists.
  headless::HeadlessApplication app;
  std::unique_ptr<BareForm> form = app.CreateForm<BareForm>();
};

TEST_F(Layer, DisabledButtonIgnoresClicks) {
  int clicks = 0;
  form->button.OnClick = [&] { ++clicks; };
  form->button.Click();
  form->button.SetEnabled(false);
  form->button.Click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Layer, EditFiresOnChangeForEveryRealChangeOnly) {
  std::vector<std::string> seen;
  // Reading Text() inside the callback also checks that the new text is in place before OnChange
  // fires.
  form->edit.OnChange = [&] { seen.push_back(form->edit.Text()); };
  form->edit.SetText("a");
  form->edit.SetText("a");
  form->edit.TextEdited("ab");
  form->edit.SetText("");
  // Four edits give three calls: the second "a" changes nothing, while typed text and clearing to
  // empty both count as changes.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", ""}));
}

TEST_F(Layer, ListOnlyAppendsAndKeepsEditedCaptions) {
  form->list.AppendRow({"first", {"x"}});
  form->list.AppendRows({{"second", {"y"}}, {"third", {"z"}}});
  form->list.CaptionEdited(1, "renamed");
  // With three rows the valid indexes are 0 to 2, so an edit of row 7 must leave the list
  // untouched.
  form->list.CaptionEdited(7, "ignored");
  ASSERT_EQ(form->list.Rows().size(), 3u);
  EXPECT_EQ(form->list.Rows()[0].caption, "first");
  EXPECT_EQ(form->list.Rows()[1].caption, "renamed");
  EXPECT_EQ(form->list.Rows()[2].subItems[0], "z");
}

TEST_F(Layer, CloseQueryDecidesAndClosedFormsStayClosed) {
  int queries = 0;
  bool allow = false;
  int closedCalls = 0;
  // The handler answers through its reference parameter, and allow is captured by reference so the
  // same handler can refuse first and agree later.
  form->OnCloseQuery = [&](bool& CanClose) {
    ++queries;
    CanClose = allow;
  };
  form->SetClosedListener([&] { ++closedCalls; });
  form->Close();
  EXPECT_FALSE(form->Closed());
  allow = true;
  form->Close();
  form->Close();
  EXPECT_TRUE(form->Closed());
  // The refused and the agreed Close each ask once; the third finds the form closed and neither
  // asks nor tells the listener again.
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(closedCalls, 1);
}

// The last panel's text is always whole: the panels before it give up width, first to last,
// down to nothing; a short text leaves the layout as it is.
TEST(PanelWidths, LastPanelTakesWhatItsTextNeedsFromTheFirstOnes) {
  struct Case {
    const char* name;
    std::vector<int> layout;
    int bar;
    int lastNeeds;
    std::vector<int> expected;
  };
  // The last layout width plays no part: 472 - 300 leaves 172, not 50. When the last needs 260,
  // the 88 missing come off the first, 300 - 88 = 212. With {100, 100, 50} in 300, the rest is 100
  // and 150 are missing: the first gives its 100, the second 50.
  const Case cases[] = {
      {"fits_in_the_rest", {300, 50}, 472, 100, {300, 172}},
      {"exactly_the_rest", {300, 50}, 472, 172, {300, 172}},
      {"first_gives_up", {300, 50}, 472, 260, {212, 260}},
      {"first_gives_all", {300, 50}, 472, 500, {0, 472}},
      {"first_then_second", {100, 100, 50}, 300, 250, {0, 50, 250}},
      {"one_panel_is_the_bar", {50}, 472, 600, {472}},
      {"bar_narrower_than_layout", {300, 50}, 200, 10, {290, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PanelWidths(c.layout, c.bar, c.lastNeeds), c.expected);
  }
}

// The main window at scale 2 asks for 944x770 at (522, 396); a 1280x800 screen's work area
// here ends 40 pixels above its bottom, at a task bar.
TEST(ScreenPlacement, WindowMovedInsideTheWorkAreaOnlyWhenItIsNotThere) {
  const Bounds workArea{0, 0, 1280, 760};
  struct Case {
    const char* name;
    Bounds window;
    Bounds expected;
  };
  // Only the position changes, never the size. At scale 2 the left edge becomes 1280 - 944 = 336;
  // the top would be 760 - 770 = -10, so it is held at 0: when a window is too large, its top left
  // corner stays visible.
  const Case cases[] = {
      {"fits", {261, 198, 480, 400}, {261, 198, 480, 400}},
      {"off_right", {1000, 100, 480, 400}, {800, 100, 480, 400}},
      {"off_bottom", {100, 500, 480, 400}, {100, 360, 480, 400}},
      {"off_both_at_scale_2", {522, 396, 944, 770}, {336, 0, 944, 770}},
      {"off_left_and_top", {-50, -20, 480, 400}, {0, 0, 480, 400}},
      {"larger_than_the_screen", {100, 100, 1400, 900}, {0, 0, 1400, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bounds placed = KeptInsideWorkArea(c.window, workArea);
    EXPECT_EQ(placed, c.expected) << placed.left << "," << placed.top;
  }
  // A work area that does not start at the screen's corner: a second screen, a task bar at
  // the left or top.
  EXPECT_EQ(KeptInsideWorkArea({1000, 10, 480, 400}, {1280, 30, 1024, 738}),
            (Bounds{1280, 30, 480, 400}));
  // Wider than the area, the window starts at its left edge, 1280; its height fits, so the top
  // moves up to 30 + 738 - 400 = 368.
  EXPECT_EQ(KeptInsideWorkArea({2000, 500, 2000, 400}, {1280, 30, 1024, 738}),
            (Bounds{1280, 368, 2000, 400}));
}

TEST(SelectDirectory, TableOfStartingFoldersAndAnswers) {
  TemporaryFolder existing, chosen;
  const std::string missing = existing.String() + "/not-there";
  struct Case {
    const char* name;
    std::string folder;
    std::optional<std::string> answer;
    bool expectedResult;
    // The folder the dialog was opened on, which the scripted dialogs record as the caption. A
    // missing folder is offered as empty.
    std::string expectedOffered;
    std::string expectedFolder;
  };
  // Cancelling keeps an existing folder, but a missing one comes back empty even then, so the
  // caller is not left with a path that does not exist.
  const Case cases[] = {
      {"empty_ok", "", chosen.String(), true, "", chosen.String()},
      {"existing_ok", existing.String(), chosen.String(), true, existing.String(), chosen.String()},
      {"existing_cancel", existing.String(), std::nullopt, false, existing.String(),
       existing.String()},
      {"missing_cancel", missing, std::nullopt, false, "", ""},
      {"missing_ok", missing, chosen.String(), true, "", chosen.String()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::ScriptedDialogs dialogs;
    dialogs.AnswerFolder(c.answer);
    // A copy, since SelectDirectory changes the folder in place and the cases are const.
    std::string folder = c.folder;
    EXPECT_EQ(SelectDirectory(dialogs, "选择扫描路径", folder), c.expectedResult);
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, "选择扫描路径");
    EXPECT_EQ(dialogs.History()[0].caption, c.expectedOffered);
    EXPECT_EQ(folder, c.expectedFolder);
  }
}

}  // namespace
}  // namespace pagescour::ui::testing
