// The real dialogs of the Win32 backend, answered from within their own modal loops: the
// close question's message box and the shell's folder dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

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

// The first visible descendant of the dialog of this class: the new-style dialog of Windows keeps
// its tree inside a control of its own.
struct Search {
  std::string className;
  HWND found = nullptr;
};

// Window callbacks are stdcall functions on i686, which lambdas do not convert to.
BOOL CALLBACK FindVisibleOfClass(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (ClassOf(child) != search->className || !::IsWindowVisible(child)) return TRUE;
  search->found = child;
  return FALSE;
}

HWND DescendantOf(HWND dialog, const std::string& className) {
  Search search{className};
  ::EnumChildWindows(dialog, FindVisibleOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The name of the folder selected in the folder dialog's tree, empty while there is none.
std::string SelectedFolderName(HWND dialog) {
  HWND tree = DescendantOf(dialog, "SysTreeView32");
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

HWND PathBoxOf(HWND dialog) { return DescendantOf(dialog, "Edit"); }

// Pastes text over the control's selection through the clipboard, as Ctrl+V does.
void PasteInto(HWND control, const std::string& text) {
  const std::wstring wide = win32::Wide(text);
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  ASSERT_NE(memory, nullptr);
  std::memcpy(::GlobalLock(memory), wide.c_str(), bytes);
  ::GlobalUnlock(memory);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  // The clipboard owns the memory from here on.
  ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, memory), nullptr);
  ::CloseClipboard();
  ::SendMessageW(control, WM_PASTE, 0, 0);
}

std::string SlashesFor(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string LeafOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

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
    const std::string leaf = LeafOf(chosen.Path());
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

// The folder chosen is kept as the window keeps it between scans: the next dialog opens at
// it, selected, with its full path in the box, and OK gives it back. The first choice is made
// as a person would make it at the start, by pasting the path into the box.
TEST(Win32Dialogs, FolderDialogReopensAtTheFolderChosenBefore) {
  Win32Window window;
  win32::Win32Dialogs dialogs(TheApplication());
  TempFolder root;
  const std::string news = root / "新闻";
  ASSERT_TRUE(std::filesystem::create_directory(pagescour::testing::FileSystemPath(news)));
  std::string folder;
  AnswerDialog([&](HWND dialog) {
    HWND box = PathBoxOf(dialog);
    ASSERT_NE(box, nullptr);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    PasteInto(box, news);
    Press(dialog, IDOK);
  });
  ASSERT_TRUE(SelectDirectory(dialogs, "选择扫描路径", folder));
  EXPECT_EQ(folder, news);

  std::string selected, boxText;
  AnswerDialog([&](HWND dialog) {
    PumpUntil([&] { return SelectedFolderName(dialog) == "新闻"; }, 10000);
    selected = SelectedFolderName(dialog);
    boxText = TextOf(PathBoxOf(dialog));
    Press(dialog, IDOK);
  });
  ASSERT_TRUE(SelectDirectory(dialogs, "选择扫描路径", folder));
  EXPECT_EQ(folder, news);
  EXPECT_EQ(selected, "新闻");
  EXPECT_EQ(boxText, news);
}

// What is typed or pasted into the path box wins over the tree's selection; a text that names
// no folder keeps the dialog open, so OK never returns a folder the box did not show.
TEST(Win32Dialogs, FolderDialogReturnsThePathInTheBox) {
  Win32Window window;
  win32::Win32Dialogs dialogs(TheApplication());
  TempFolder root;
  const std::string selected = root / "selected";
  const std::string typed = root / "typed 新闻";
  for (const std::string& path : {selected, typed}) {
    ASSERT_TRUE(std::filesystem::create_directory(pagescour::testing::FileSystemPath(path)));
  }
  // In one dialog: each text but the last names no folder, and OK leaves the dialog open.
  const std::string texts[] = {root / "missing", "typed 新闻",
                               "  \"" + SlashesFor(typed) + "/\"\r\n"};
  std::vector<bool> stayedOpen;
  AnswerDialog([&](HWND dialog) {
    PumpUntil([&] { return SelectedFolderName(dialog) == "selected"; }, 10000);
    for (const std::string& text : texts) {
      ::SetWindowTextW(PathBoxOf(dialog), win32::Wide(text).c_str());
      Press(dialog, IDOK);
      // OK hides the dialog at once; its window goes only when its loop regains control.
      PumpUntil([&] { return !::IsWindowVisible(dialog); }, 300);
      stayedOpen.push_back(::IsWindowVisible(dialog));
    }
    if (stayedOpen.back()) Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(dialogs.ChooseFolder("选择扫描路径", selected), typed);
  EXPECT_EQ(stayedOpen, (std::vector<bool>{true, true, false}));
}

}  // namespace
}  // namespace pagescour::ui::testing
