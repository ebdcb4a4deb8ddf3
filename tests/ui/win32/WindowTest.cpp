// MainWindow on the Win32 backend: what its windows show at start-up, a real scan of a fixture
// folder driven by messages to its controls, the close box and the banner.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "tests/engine/win32/Win32Fixture.h"
#include "tests/ui/support/Treated.h"
#include "tests/ui/win32/WindowDriver.h"
#include "ui/WindowTexts.h"
#include "ui/win32/Win32Form.h"
#include "ui/win32/Win32Settings.h"
#include "ui/win32/Win32Text.h"

namespace pagescour::ui::testing {
namespace {

using pagescour::testing::TempFolder;

// The children of a window in z-order, which is the order the dialog manager tabs through.
std::vector<HWND> ChildrenInOrder(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

LONG_PTR StyleOf(HWND window) { return ::GetWindowLongPtrA(window, GWL_STYLE); }

TEST(Win32Window, StartUpWindowAndFrame) {
  Win32Window window;
  HWND frame = window.Window();
  const std::string caption = TextOf(frame);
  EXPECT_TRUE(std::regex_match(caption, std::regex("[0-9A-F]{10}"))) << caption;
  EXPECT_EQ(caption, TheApplication().Title());
  EXPECT_TRUE(::IsWindowVisible(frame));

  const LONG_PTR style = StyleOf(frame);
  EXPECT_FALSE(style & WS_THICKFRAME) << "fixed size";
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  RECT client{};
  ::GetClientRect(frame, &client);
  EXPECT_EQ(client.right, window.Scaled(472));
  EXPECT_EQ(client.bottom, window.Scaled(368));
  RECT outer{};
  ::GetWindowRect(frame, &outer);
  EXPECT_EQ(outer.left, window.Scaled(261));
  EXPECT_EQ(outer.top, window.Scaled(198));

  MainWindow& form = *window.form;
  // FullDiskButton, the list inside ResultsPanel, FolderButton, CodeBox, BackupBox lead the
  // z-order.
  const std::vector<HWND> children = ChildrenInOrder(frame);
  const std::vector<HWND> tabOrder{Win32Window::Of(form.FullDiskButton),
                                   Win32Window::Of(form.ResultsPanel),
                                   Win32Window::Of(form.FolderButton),
                                   Win32Window::Of(form.CodeBox), Win32Window::Of(form.BackupBox)};
  ASSERT_GE(children.size(), tabOrder.size());
  EXPECT_EQ(std::vector<HWND>(children.begin(), children.begin() + 5), tabOrder);
  EXPECT_EQ(::GetParent(Win32Window::Of(form.ResultList)), Win32Window::Of(form.ResultsPanel));
  EXPECT_EQ(::GetFocus(), Win32Window::Of(form.CodeBox))
      << "focus starts where the user types the code";

  // With a code typed both buttons take the focus too. Tab, as the program's loop hands it to
  // the dialog manager, goes through them all in tab order, into the panel and round again.
  Win32Window::Type(Win32Window::Of(form.CodeBox), "x");
  const std::vector<HWND> tabStops{
      Win32Window::Of(form.FullDiskButton), Win32Window::Of(form.ResultList),
      Win32Window::Of(form.FolderButton),   Win32Window::Of(form.CodeBox),
      Win32Window::Of(form.BackupBox),      Win32Window::Of(form.WatchBox)};
  for (std::size_t stop = 0; stop < tabStops.size(); ++stop) {
    ::SetFocus(tabStops[stop]);
    MSG tab{tabStops[stop], WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(::IsDialogMessageA(frame, &tab));
    EXPECT_EQ(::GetFocus(), tabStops[(stop + 1) % tabStops.size()]) << stop;
  }
}

TEST(Win32Window, StartUpControls) {
  Win32Window window;
  MainWindow& form = *window.form;
  HWND button3 = Win32Window::Of(form.FullDiskButton);
  HWND button1 = Win32Window::Of(form.FolderButton);
  EXPECT_EQ(TextOf(button3), "全盘扫描(&A)");
  EXPECT_EQ(TextOf(button1), "扫描特定路径(&F)");
  EXPECT_FALSE(::IsWindowEnabled(button3));
  EXPECT_FALSE(::IsWindowEnabled(button1));
  RECT place{};
  ::GetWindowRect(button1, &place);
  ::MapWindowPoints(nullptr, window.Window(), reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, window.Scaled(176));
  EXPECT_EQ(place.top, window.Scaled(304));
  EXPECT_EQ(place.right - place.left, window.Scaled(121));

  HWND edit = Win32Window::Of(form.CodeBox);
  EXPECT_EQ(TextOf(edit), "");
  EXPECT_TRUE(StyleOf(edit) & ES_AUTOHSCROLL);
  EXPECT_FALSE(StyleOf(edit) & ES_MULTILINE) << "a single-line box";
  HWND box = Win32Window::Of(form.BackupBox);
  EXPECT_EQ(TextOf(box), "创建备份");
  EXPECT_EQ(::SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(TextOf(Win32Window::Of(form.CodeLabel)), "要清除的网页代码：");

  EXPECT_EQ(window.PanelText(0), "空闲");
  EXPECT_EQ(window.PanelText(1), "感染：0 清除：0 失败：0");
  EXPECT_EQ(window.Hint(), "status:idle");
  int edges[4] = {};
  HWND bar = Win32Window::Of(form.StatusLine);
  ASSERT_EQ(::SendMessageA(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
  EXPECT_EQ(edges[0], window.Scaled(300));
  EXPECT_EQ(edges[1], -1) << "the last panel reaches to the bar's end";

  auto* image = reinterpret_cast<HBITMAP>(
      ::SendMessageA(Win32Window::Of(form.Banner), STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_NE(image, nullptr) << "the banner comes from the program's resources";
  BITMAP bitmap{};
  ASSERT_TRUE(::GetObjectA(image, sizeof bitmap, &bitmap));
  EXPECT_EQ(bitmap.bmWidth, 441);
  EXPECT_EQ(bitmap.bmHeight, 85);
}

TEST(Win32Window, StartUpResultList) {
  Win32Window window;
  HWND list = Win32Window::Of(window.form->ResultList);
  EXPECT_EQ(ClassOf(list), WC_LISTVIEWA);
  EXPECT_EQ(StyleOf(list) & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_TRUE(StyleOf(list) & LVS_EDITLABELS) << "captions are editable in place";
  EXPECT_TRUE(::SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FLATSB);
  EXPECT_EQ(window.RowCount(), 0);
  struct Column {
    const char* caption;
    int width;
  };
  const Column columns[] = {{"感染文件", 340}, {"处理结果", 95}};
  for (int index = 0; index < 2; ++index) {
    wchar_t text[64] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = std::size(text);
    ASSERT_TRUE(::SendMessageW(list, LVM_GETCOLUMNW, index, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(win32::Narrow(text), columns[index].caption);
    EXPECT_EQ(column.cx, window.Scaled(columns[index].width));
  }
  EXPECT_EQ(::SendMessageA(list, LVM_GETTEXTCOLOR, 0, 0), RGB(0, 0, 0x80)) << "navy";
}

void SetClipboardText(HWND owner, const std::string& text) {
  const std::wstring wide = win32::Wide(text);
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  ASSERT_TRUE(::OpenClipboard(owner));
  ::EmptyClipboard();
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  ASSERT_NE(memory, nullptr);
  std::memcpy(::GlobalLock(memory), wide.c_str(), bytes);
  ::GlobalUnlock(memory);
  EXPECT_NE(::SetClipboardData(CF_UNICODETEXT, memory), nullptr);
  ::CloseClipboard();
}

std::string ClipboardText(HWND owner) {
  std::string text;
  if (!::OpenClipboard(owner)) return "<no clipboard>";
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(::GlobalLock(data))) {
      text = win32::Narrow(units);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

// The entries of the open popup menu, read when it shows; it is then answered by keys.
std::vector<std::string> menuEntries;
int menuDownPresses = 0;

BOOL CALLBACK FindPopupMenu(HWND window, LPARAM result) {
  if (ClassOf(window) != "#32768" || !::IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(result) = window;
  return FALSE;
}

void CALLBACK AnswerMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND popup = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), FindPopupMenu, reinterpret_cast<LPARAM>(&popup));
  if (!popup) return;
  ::KillTimer(nullptr, timer);
  auto menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
  for (int item = 0; item < ::GetMenuItemCount(menu); ++item) {
    wchar_t text[256] = {};
    ::GetMenuStringW(menu, item, text, static_cast<int>(std::size(text)), MF_BYPOSITION);
    menuEntries.push_back(win32::Narrow(text));
  }
  // The menu's loop takes keys from the thread's queue.
  for (int press = 0; press < menuDownPresses; ++press) {
    ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
  }
  ::PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
}

// The list's context menu from the keyboard offers its four commands; 复制 puts the selected
// rows on the clipboard, lines ended by CRLF.
TEST(Win32Window, ContextMenuCopiesTheSelectedRows) {
  Win32Window window;
  MainWindow& form = *window.form;
  form.ResultList.AppendRow({"C:\\site\\a.htm", {"清除成功"}});
  form.ResultList.AppendRow({"C:\\site\\b.htm", {"清除失败"}, Red, "清除失败：拒绝访问"});
  form.ResultList.SelectRows({1});
  EXPECT_EQ(form.ResultList.SelectedRows(), std::vector<std::size_t>{1});
  menuEntries.clear();
  menuDownPresses = 3;
  ::SetTimer(nullptr, 0, 50, AnswerMenu);
  HWND list = Win32Window::Of(form.ResultList);
  ::SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
  Pump();
  EXPECT_EQ(menuEntries, (std::vector<std::string>{"只检查…", "恢复备份…", "复制", "导出…"}));
  EXPECT_EQ(ClipboardText(window.Window()), "C:\\site\\b.htm\t清除失败\t清除失败：拒绝访问\r\n");
}

// Alt and a button's letter press it, as the dialog manager of the program's loop hands it on.
TEST(Win32Window, AltAndTheLetterPressAButton) {
  Win32Window window;
  Win32Window::Type(Win32Window::Of(window.form->CodeBox), "code");
  window.Dialogs().AnswerFolder(std::nullopt);
  MSG alt{};
  alt.hwnd = Win32Window::Of(window.form->CodeBox);
  alt.message = WM_SYSCHAR;
  alt.wParam = 'f';
  alt.lParam = 1 << 29;  // the Alt key is down
  EXPECT_TRUE(::IsDialogMessageW(window.Window(), &alt));
  Pump();
  ASSERT_EQ(window.Dialogs().History().size(), 1u) << "the folder button opened its dialog";
  EXPECT_EQ(window.Dialogs().History()[0].kind, headless::ScriptedDialogs::Shown::Kind::Folder);
}

// A flag written to the registry is read back; one never written reads as none.
TEST(Win32Settings, RegistryKeepsAFlag) {
  win32::RegistrySettings settings;
  settings.WriteFlag("test-flag", true);
  EXPECT_EQ(settings.ReadFlag("test-flag"), true);
  settings.WriteFlag("test-flag", false);
  EXPECT_EQ(settings.ReadFlag("test-flag"), false);
  EXPECT_EQ(settings.ReadFlag("never-written"), std::nullopt);
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\pagescour", 0, KEY_SET_VALUE, &key) ==
      ERROR_SUCCESS) {
    ::RegDeleteValueW(key, L"test-flag");
    ::RegCloseKey(key);
  }
}

// A one-line box that keeps every line of a paste: each line break shows as the mark, the
// box's text keeps the breaks as pasted, and nothing is told as dropped.
TEST(Win32Window, CodeBoxKeepsEveryLineOfAPaste) {
  struct Case {
    const char* pasted;
    const char* shown;
  };
  for (const Case c :
       {Case{"<script>\r\nsecond line\r\nthird", "<script>↵second line↵third"},
        Case{"\r\nLINE2", "↵LINE2"}, Case{"LINE1\n", "LINE1↵"}, Case{"LINE1", "LINE1"}}) {
    SCOPED_TRACE(c.pasted);
    Win32Window window;
    HWND edit = Win32Window::Of(window.form->CodeBox);
    SetClipboardText(window.Window(), c.pasted);
    ::SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), c.shown);
    EXPECT_EQ(window.form->CodeBox.Text(), c.pasted);
    EXPECT_TRUE(::IsWindowEnabled(Win32Window::Of(window.form->FolderButton)));
    EXPECT_EQ(window.PanelText(0), "空闲");
  }
}

// A folder of pages, one of them held open by another writer so that its repair fails; the
// code typed into the box, the backup box ticked, the folder given through the layer's
// dialogs, and FolderButton clicked.
// A left click in the middle of a status bar part, as the mouse sends it.
void ClickPart(HWND bar, int part) {
  RECT bounds{};
  ::SendMessageW(bar, SB_GETRECT, part, reinterpret_cast<LPARAM>(&bounds));
  const LPARAM at = MAKELPARAM((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
  ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(bar, WM_LBUTTONUP, 0, at);
  Pump();
}

TEST(Win32Window, FolderScanDrivenThroughTheControls) {
  const std::string code = "<script src=http://bad.example.org/x.js></script>";
  TempFolder site;
  pagescour::testing::CreateFolders(site / "sub");
  ASSERT_TRUE(pagescour::testing::WriteFile(site / "a.htm", "<p>" + code + "</p>"));
  ASSERT_TRUE(pagescour::testing::WriteFile(site / "b.txt", code));
  ASSERT_TRUE(pagescour::testing::WriteFile(site / "clean.html", "<p>fine</p>"));
  ASSERT_TRUE(pagescour::testing::WriteFile(site / "sub\\c.php", code + "<?php ?>"));
  ASSERT_TRUE(pagescour::testing::WriteFile(site / "held.js", code + ";"));
  const HANDLE holder =
      ::CreateFileA((site / "held.js").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  Win32Window window;
  MainWindow& form = *window.form;
  form.SetWorkerFactory(EngineWorkers());
  Win32Window::Type(Win32Window::Of(form.CodeBox), code);
  EXPECT_EQ(form.CodeBox.Text(), code);
  EXPECT_TRUE(::IsWindowEnabled(Win32Window::Of(form.FolderButton)))
      << "typing enables the buttons";
  EXPECT_TRUE(::IsWindowEnabled(Win32Window::Of(form.FullDiskButton)));
  Win32Window::Click(Win32Window::Of(form.BackupBox));
  EXPECT_TRUE(form.BackupWanted());

  window.Dialogs().AnswerFolder(site.Path());
  Win32Window::Click(Win32Window::Of(form.FolderButton));
  const bool idle = window.WaitForIdle();
  ::CloseHandle(holder);
  ASSERT_TRUE(idle);

  EXPECT_EQ(window.SortedRows(),
            (std::vector<std::string>{site / "a.htm|清除成功", site / "held.js|清除失败",
                                      site / "sub\\c.php|清除成功"}));
  EXPECT_EQ(window.PanelText(1), "感染：3 清除：2 失败：1");
  EXPECT_EQ(window.PanelText(0), "已完成，用时 1.5 秒；备份在 C:\\!pagescour");
  EXPECT_EQ(window.Hint(), "单击打开备份文件夹：C:\\!pagescour");
  // A click on the last status opens the backups; one on the counts selects the red row.
  std::vector<std::string> opened;
  TheApplication().SetFolderOpener([&](const std::string& folder) { opened.push_back(folder); });
  ClickPart(Win32Window::Of(form.StatusLine), 0);
  EXPECT_EQ(opened, std::vector<std::string>{"C:\\!pagescour"});
  TheApplication().SetFolderOpener(nullptr);
  ClickPart(Win32Window::Of(form.StatusLine), 1);
  const std::vector<std::size_t> selected = form.ResultList.SelectedRows();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(window.Cell(static_cast<int>(selected[0]), 1), "清除失败");
  EXPECT_EQ(TextOf(Win32Window::Of(form.FolderButton)), "扫描特定路径(&F)");
  EXPECT_TRUE(::IsWindowEnabled(Win32Window::Of(form.FolderButton)));
  EXPECT_TRUE(::IsWindowEnabled(Win32Window::Of(form.FullDiskButton)));
  EXPECT_EQ(pagescour::testing::ReadFile(site / "a.htm"), "<p></p>");
  EXPECT_EQ(pagescour::testing::ReadFile(site / "b.txt"), code);
  EXPECT_EQ(pagescour::testing::ReadFile(site / "held.js"), code + ";");

  // The backup of a.htm, under C:\!pagescour\ + the drive letter + its folder.
  const std::string backupFolder =
      "C:\\!pagescour\\" + site.Path().substr(0, 1) + site.Path().substr(2);
  EXPECT_EQ(pagescour::testing::ReadFile(backupFolder + "\\a.htm.rename"), "<p>" + code + "</p>");
  pagescour::testing::RemoveTree(backupFolder);

  // A caption edited in place changes the row the control holds, and only that.
  HWND list = Win32Window::Of(form.ResultList);
  ::SetFocus(list);
  HWND editor = reinterpret_cast<HWND>(::SendMessageW(list, LVM_EDITLABELW, 0, 0));
  ASSERT_NE(editor, nullptr);
  ::SetWindowTextW(editor, win32::Wide("renamed 名前").c_str());
  ::SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(form.ResultList.Rows()[0].caption, "renamed 名前");
  EXPECT_EQ(window.Cell(0, 0), "renamed 名前");
}

// The width of a text in the status bar's font.
int BarTextWidth(HWND bar, const std::string& text) {
  HDC dc = ::GetDC(bar);
  auto font = reinterpret_cast<HFONT>(::SendMessageW(bar, WM_GETFONT, 0, 0));
  HGDIOBJ previous = ::SelectObject(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
  const std::wstring wide = win32::Wide(text);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  ::SelectObject(dc, previous);
  ::ReleaseDC(bar, dc);
  return size.cx;
}

// Counts of up to seven digits each are shown whole: panel 0 gives up its width and loses
// the middle of a long path to an ellipsis, while the tooltip keeps the whole path.
TEST(Win32Window, CountsAlwaysWholePathShortenedInItsMiddle) {
  Win32Window window;
  HWND bar = Win32Window::Of(window.form->StatusLine);
  RECT client{};
  ::GetClientRect(bar, &client);
  // Long enough to be shortened in every width panel 0 gets, short enough for the driver's
  // reading of the tooltip, which takes 80 bytes.
  const std::string path = "C:\\srv\\www\\" + std::string(45, 'd') + "\\index.html";
  const std::string ellipsis = "\u2026";
  int reported = 0;
  for (const int n : {0, 5132, 12345, 1234567}) {
    SCOPED_TRACE(n);
    window.form->ShowScanning(path);
    testing::ReportTreated(*window.form, path, true, n, n, n);
    ++reported;
    ASSERT_TRUE(PumpUntil([&] { return window.RowCount() == reported; }));
    const std::string counts = texts::Counts(n, n, n);
    EXPECT_EQ(window.PanelText(1), counts);
    RECT part{};
    ASSERT_TRUE(::SendMessageA(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
    EXPECT_LE(BarTextWidth(bar, counts), part.right - part.left - 6);
    EXPECT_LE(part.right, client.right);

    const std::string shown = window.PanelText(0);
    EXPECT_TRUE(shown.starts_with("正在扫描：C:\\srv\\")) << shown;
    EXPECT_TRUE(shown.ends_with("\\index.html")) << shown;
    EXPECT_NE(shown.find(ellipsis), std::string::npos) << shown;
    ASSERT_TRUE(::SendMessageA(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part)));
    EXPECT_LE(BarTextWidth(bar, shown), part.right - part.left);
    EXPECT_EQ(window.Hint(), "正在扫描：" + path);
  }
}

// Among thousands of rows a failure is found by its colour: red, where the others are navy.
TEST(Win32Window, FailedRowDrawnInRed) {
  Win32Window window;
  testing::ReportTreated(*window.form, "C:\\site\\a.htm", true, 1, 1, 0);
  testing::ReportTreated(*window.form, "C:\\site\\b.htm", false, 2, 1, 1);
  ASSERT_TRUE(PumpUntil([&] { return window.RowCount() == 2; }));
  HWND list = Win32Window::Of(window.form->ResultList);
  ::InvalidateRect(list, nullptr, TRUE);
  ::UpdateWindow(list);

  auto pixels = [&](int row, COLORREF colour) {
    RECT cells{};
    cells.left = LVIR_BOUNDS;
    ::SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&cells));
    HDC dc = ::GetDC(list);
    int count = 0;
    for (int y = cells.top; y < cells.bottom; ++y) {
      for (int x = cells.left; x < cells.right; ++x) count += ::GetPixel(dc, x, y) == colour;
    }
    ::ReleaseDC(list, dc);
    return count;
  };
  EXPECT_EQ(pixels(0, RGB(255, 0, 0)), 0);
  EXPECT_GT(pixels(0, RGB(0, 0, 0x80)), 20) << "a cleaned row stays navy";
  EXPECT_GT(pixels(1, RGB(255, 0, 0)), 20) << "the failed row's texts are red";
}

// The list answers the system's question for a row's tip, as it does when the pointer rests on
// the row: the reason of a row that has one, nothing for another.
TEST(Win32Window, ARowsReasonIsItsInfoTip) {
  Win32Window window;
  window.form->ResultList.AppendRow({"C:\\site\\a.htm", {"清除成功"}});
  window.form->ResultList.AppendRow(
      {"C:\\site\\b.htm", {"清除失败"}, Red, "清除失败：网页正被其他程序打开写入"});
  ASSERT_TRUE(PumpUntil([&] { return window.RowCount() == 2; }));
  HWND list = Win32Window::Of(window.form->ResultList);
  auto tipOf = [&](int row) {
    wchar_t text[256] = L"";
    NMLVGETINFOTIPW tip{};
    tip.hdr.hwndFrom = list;
    tip.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(list));
    tip.hdr.code = LVN_GETINFOTIPW;
    tip.pszText = text;
    tip.cchTextMax = 256;
    tip.iItem = row;
    ::SendMessageW(::GetParent(list), WM_NOTIFY, tip.hdr.idFrom, reinterpret_cast<LPARAM>(&tip));
    return win32::Narrow(text);
  };
  EXPECT_EQ(tipOf(0), "");
  EXPECT_EQ(tipOf(1), "清除失败：网页正被其他程序打开写入");
}

// The close box asks the form: closed at once when idle; during a scan the question comes
// first, and Cancel keeps the window open.
TEST(Win32Window, CloseBox) {
  {
    Win32Window window;
    ::SendMessageA(window.Window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(window.form->Closed());
    EXPECT_FALSE(::IsWindowVisible(window.Window()));
    EXPECT_TRUE(window.Dialogs().History().empty()) << "no question when idle";
  }
  Win32Window window;
  GatedWorkers workers;
  window.form->SetWorkerFactory(workers.Factory());
  Win32Window::Type(Win32Window::Of(window.form->CodeBox), "code");
  Win32Window::Click(Win32Window::Of(window.form->FullDiskButton));
  EXPECT_EQ(TextOf(Win32Window::Of(window.form->FullDiskButton)), "停止扫描(&A)");
  EXPECT_EQ(window.PanelText(0), "扫描开始");
  EXPECT_EQ(window.Hint(), "status: begin");
  window.Dialogs().AnswerQuestion(Answer::Cancel);
  ::SendMessageA(window.Window(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(window.form->Closed());
  EXPECT_TRUE(::IsWindowVisible(window.Window()));
  ASSERT_EQ(window.Dialogs().History().size(), 1u);

  window.Dialogs().AnswerQuestion(Answer::Ok);
  ::SendMessageA(window.Window(), WM_CLOSE, 0, 0);
  workers.OpenAll();
  EXPECT_TRUE(PumpUntil([&] { return window.form->Closed(); })) << "closes once the worker ends";
  EXPECT_FALSE(::IsWindowVisible(window.Window()));
}

TEST(Win32Window, BannerClickStartsExplorerWithTheQuotedAddress) {
  std::vector<std::string> started;
  TheApplication().SetShellRunner([&](const std::string& line) { started.push_back(line); });
  Win32Window window;
  HWND image = Win32Window::Of(window.form->Banner);
  ::SendMessageA(image, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::SendMessageA(image, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  TheApplication().SetShellRunner(nullptr);
  const std::string page = win32::AddressBesideProgram(PAGESCOUR_HOMEPAGE);
  EXPECT_EQ(started, std::vector<std::string>{"explorer.exe \"" + page + "\""});
  // A page that is there: the README beside the program, or an address of the build's own.
  if (page.find("://") == std::string::npos) {
    EXPECT_NE(::GetFileAttributesW(win32::Wide(page).c_str()), INVALID_FILE_ATTRIBUTES) << page;
  }
}

TEST(ExplorerCommandLine, QuotesTheAddressOrRefusesIt) {
  struct Case {
    const char* address;
    const char* commandLine;
  };
  for (const Case c : {Case{"https://a.example/x y", "explorer.exe \"https://a.example/x y\""},
                       Case{"https://a.example/\" & calc", ""}, Case{"", ""}}) {
    EXPECT_EQ(win32::ExplorerCommandLine(c.address), c.commandLine) << c.address;
  }
}

}  // namespace
}  // namespace pagescour::ui::testing
