// The watch on the Win32 backend: its check box in the fixed layout, and a folder watched
// through the controls, a page written meanwhile cleaned and shown, Stop ending it.
#include <gtest/gtest.h>

#include "tests/engine/win32/Win32Fixture.h"
#include "tests/ui/win32/WindowDriver.h"
#include "ui/win32/Win32Text.h"

namespace pagescour::ui::testing {
namespace {

using pagescour::testing::TempFolder;

RECT PlaceIn(HWND parent, HWND control) {
  RECT place{};
  ::GetWindowRect(control, &place);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// The box and its caption in its own font fit its place, which touches neither the code's
// label nor BackupBox.
void ExpectTheBoxFitsBesideTheBackupBox(Win32Window& window) {
  MainWindow& form = *window.form;
  HWND box = Win32Window::Of(form.WatchBox);
  EXPECT_EQ(TextOf(box), "持续监视");
  EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  const RECT place = PlaceIn(window.Window(), box);
  EXPECT_EQ(place.left, window.Scaled(296));
  EXPECT_EQ(place.top, window.Scaled(260));
  RECT overlap{};
  for (const Control* other : {static_cast<const Control*>(&form.BackupBox),
                               static_cast<const Control*>(&form.CodeLabel)}) {
    const RECT otherPlace = PlaceIn(window.Window(), Win32Window::Of(*other));
    EXPECT_FALSE(::IntersectRect(&overlap, &place, &otherPlace)) << other->Name();
  }
  HDC context = ::GetDC(box);
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(box, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = ::SelectObject(context, font);
  const std::wstring caption = win32::Wide("持续监视");
  SIZE text{};
  ::GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &text);
  ::SelectObject(context, previous);
  ::ReleaseDC(box, context);
  EXPECT_LE(text.cx + ::GetSystemMetrics(SM_CXMENUCHECK), place.right - place.left);
}

// One window for both: each costs a few seconds under Wine.
TEST(Win32Watch, TheBoxFitsAndAFolderIsWatchedThroughTheControls) {
  const std::string code = "<script src=http://bad.example.org/x.js></script>";
  TempFolder site;
  ASSERT_TRUE(pagescour::testing::WriteFile(site / "a.htm", "<p>" + code + "</p>"));

  Win32Window window;
  MainWindow& form = *window.form;
  ExpectTheBoxFitsBesideTheBackupBox(window);
  form.SetWorkerFactory(EngineWorkers());
  Win32Window::Type(Win32Window::Of(form.CodeBox), code);
  Win32Window::Click(Win32Window::Of(form.WatchBox));
  window.Dialogs().AnswerFolder(site.Path());
  Win32Window::Click(Win32Window::Of(form.FolderButton));
  // The panel shows a long path shortened in its middle; the control layer holds it whole.
  const std::string watching = "正在监视：" + site.Path();
  ASSERT_TRUE(PumpUntil([&] { return form.StatusLine.Panel(0).text == watching; }))
      << form.StatusLine.Panel(0).text;
  EXPECT_FALSE(::IsWindowEnabled(Win32Window::Of(form.WatchBox)));
  ASSERT_EQ(window.RowCount(), 1);

  ASSERT_TRUE(pagescour::testing::WriteFile(site / "later.htm", code + "<p>later</p>"));
  ASSERT_TRUE(PumpUntil([&] { return window.RowCount() == 2; }));
  EXPECT_EQ(window.Cell(1, 0), site / "later.htm");
  EXPECT_EQ(window.Cell(1, 1), "清除成功");
  EXPECT_EQ(pagescour::testing::ReadFile(site / "later.htm"), "<p>later</p>");
  EXPECT_EQ(window.PanelText(1), "感染：2 清除：2 失败：0");
  EXPECT_EQ(form.StatusLine.Panel(0).text, watching);

  Win32Window::Click(Win32Window::Of(form.FolderButton));
  ASSERT_TRUE(window.WaitForIdle());
  EXPECT_EQ(window.PanelText(0), "已停止，用时 1.5 秒");
  EXPECT_TRUE(::IsWindowEnabled(Win32Window::Of(form.WatchBox)));
}

}  // namespace
}  // namespace pagescour::ui::testing
