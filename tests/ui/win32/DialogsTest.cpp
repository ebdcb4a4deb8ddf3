// The real dialogs of the Win32 backend, answered from within their own modal loops: the
// close question's message box and the shell's folder dialog.
#include <gtest/gtest.h>

#include "tests/engine/win32/Win32Fixture.h"
#include "tests/ui/win32/WindowDriver.h"
#include "ui/win32/Win32Dialogs.h"
#include "ui/win32/Win32Text.h"

namespace pagescour::ui::testing {
namespace {

using pagescour::testing::TempFolder;

// What was seen while a dialog was open.
struct Seen {
  HWND owner = nullptr;
  bool mainEnabled = true;
  UINT errorMode = 0;
  std::vector<std::string> texts;  // of the dialog's static controls
  std::string caption;
};

Seen Look(HWND dialog, HWND main) {
  Seen seen;
  seen.owner = ::GetWindow(dialog, GW_OWNER);
  seen.mainEnabled = ::IsWindowEnabled(main);
  seen.errorMode = ::GetErrorMode();
  seen.caption = TextOf(dialog);
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "Static") seen.texts.push_back(TextOf(child));
  }
  return seen;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The name of the folder selected in the folder dialog's tree, empty while there is none.
std::string SelectedFolderName(HWND dialog) {
  HWND tree = nullptr;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child && !tree;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "SysTreeView32") tree = child;
  }
  if (!tree) return {};
  wchar_t name[MAX_PATH] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  item.pszText = name;
  item.cchTextMax = MAX_PATH;
  if (!item.hItem || !::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
    return {};
  }
  return win32::Narrow(name);
}

void Press(HWND dialog, int button) {
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, button)));
}

TEST(Win32Dialogs, CloseQuestion) {
  Win32Window window;
  win32::Win32Dialogs dialogs(TheApplication());
  struct Case {
    int button;
    Answer answer;
  };
  for (const Case c : {Case{IDOK, Answer::Ok}, Case{IDCANCEL, Answer::Cancel}}) {
    Seen seen;
    std::string okText;
    AnswerDialog([&](HWND box) {
      seen = Look(box, window.Window());
      okText = TextOf(::GetDlgItem(box, IDOK));
      EXPECT_NE(::GetDlgItem(box, IDCANCEL), nullptr);
      Press(box, c.button);
    });
    EXPECT_EQ(dialogs.AskOkCancel("扫描尚未结束，确定要关闭程序吗？", "pagescour"), c.answer);
    EXPECT_EQ(seen.caption, "pagescour");
    EXPECT_TRUE(Contains(seen.texts, "扫描尚未结束，确定要关闭程序吗？")) << seen.texts.size();
    EXPECT_EQ(seen.owner, window.Window());
    EXPECT_FALSE(seen.mainEnabled) << "modal to the window";
    EXPECT_FALSE(okText.empty());
    EXPECT_TRUE(::IsWindowEnabled(window.Window()));
  }
}

// The folder that ChosenFolder names is selected when the dialog opens, so OK gives it back;
// critical-error boxes are off only while the dialog is open.
TEST(Win32Dialogs, FolderDialogStartsAtTheInitialFolder) {
  Win32Window window;
  win32::Win32Dialogs dialogs(TheApplication());
  TempFolder chosen;
  // Wine starts programs with critical-error boxes off already; the test starts from on.
  const UINT inherited = ::SetErrorMode(0);
  struct Case {
    int button;
    bool answered;
  };
  for (const Case c : {Case{IDOK, true}, Case{IDCANCEL, false}}) {
    Seen seen;
    const std::string leaf = chosen.Path().substr(chosen.Path().find_last_of('\\') + 1);
    AnswerDialog([&](HWND dialog) {
      seen = Look(dialog, window.Window());
      // Wine's dialog can show before the tree has taken the selection it was given, and a
      // machine under load makes that window wide: answer as a person would, once it shows.
      EXPECT_TRUE(PumpUntil([&] { return SelectedFolderName(dialog) == leaf; }, 10000))
          << SelectedFolderName(dialog);
      Press(dialog, c.button);
    });
    const std::optional<std::string> answer = dialogs.ChooseFolder("选择扫描路径", chosen.Path());
    EXPECT_EQ(answer.has_value(), c.answered);
    if (answer) {
      EXPECT_EQ(*answer, chosen.Path());
    }
    EXPECT_TRUE(Contains(seen.texts, "选择扫描路径")) << seen.texts.size();
    EXPECT_EQ(seen.owner, window.Window());
    EXPECT_FALSE(seen.mainEnabled);
    EXPECT_TRUE(seen.errorMode & SEM_FAILCRITICALERRORS);
    EXPECT_EQ(::GetErrorMode(), 0u);
    EXPECT_TRUE(::IsWindowEnabled(window.Window()));
  }
  ::SetErrorMode(inherited);
}

}  // namespace
}  // namespace pagescour::ui::testing
