// pagescour.exe itself: it starts into its window with a random caption and the idle state,
// and the close box ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/ui/win32/WindowDriver.h"
#include "ui/win32/Win32Text.h"

#ifndef PAGESCOUR_PROGRAM
#error "the build passes the program's place relative to this test"
#endif

namespace pagescour::ui::testing {
namespace {

std::string ProgramPath() {
  char self[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, self, sizeof self);
  std::string folder = self;
  folder.resize(folder.find_last_of('\\') + 1);
  return folder + PAGESCOUR_PROGRAM;
}

// Carries data both ways through the enumeration's LPARAM: the process id goes in, and the
// matching window comes out, staying null when there is none.
struct Found {
  DWORD processId;
  HWND window = nullptr;
};

// Window callbacks are stdcall functions on i686, which lambdas do not convert to.
BOOL CALLBACK FindProgramWindow(HWND window, LPARAM state) {
  auto* found = reinterpret_cast<Found*>(state);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  // TRUE moves the enumeration on to the next window. Hidden windows are passed over, so the
  // window counts as found only once it is shown.
  if (owner != found->processId || !::IsWindowVisible(window)) return TRUE;
  if (ClassOf(window) != "PagescourContainer") return TRUE;
  found->window = window;
  return FALSE;
}

// Looks once, without waiting; null is the normal answer while the program is still starting, so
// the caller has to poll.
HWND MainWindowOf(DWORD processId) {
  Found found{processId};
  ::EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

struct ChildControl {
  std::string className;
  std::string text;
  bool enabled;
};

// Runs for nested descendants as well as direct children, and takes each one's text and enabled
// state as they are at that moment.
BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<ChildControl>*>(list)->push_back(
      {ClassOf(child), TextOf(child), ::IsWindowEnabled(child) != FALSE});
  return TRUE;
}

std::vector<ChildControl> ChildrenOf(HWND window) {
  std::vector<ChildControl> children;
  ::EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// Starts the program, checks its window and closes it; the caption it showed.
std::string StartCheckAndClose() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Built by appends: GCC 12 warns falsely (-Wrestrict) of a quote + string + quote.
  std::string commandLine(1, '"');
  // The quotes keep a path with spaces in one piece: CreateProcess gets no separate application
  // name and takes the program from this line.
  commandLine.append(ProgramPath()).push_back('"');
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    ADD_FAILURE() << "cannot start " << ProgramPath() << ": error " << ::GetLastError();
    return {};
  }
  HWND window = nullptr;
  // The condition also stores the handle, so after a timeout window is still null and the else
  // branch below takes over.
  PumpUntil([&] { return (window = MainWindowOf(process.dwProcessId)) != nullptr; });
  std::string caption;
  if (window) {
    caption = TextOf(window);
    // regex_match must cover the whole caption: 0A1B2C3D4E passes, while lower-case digits or an
    // eleventh character fail.
    EXPECT_TRUE(std::regex_match(caption, std::regex("[0-9A-F]{10}"))) << caption;
    std::vector<std::string> buttons;
    std::string status;
    for (const ChildControl& child : ChildrenOf(window)) {
      // The check boxes are of the class Button too; they wait for no code.
      if (child.className == "Button" && child.text != "创建备份" && child.text != "持续监视") {
        buttons.push_back(child.text);
        EXPECT_FALSE(child.enabled) << child.text << " is disabled until a code is typed";
      }
      if (child.className == STATUSCLASSNAMEA) status = child.text;  // panel 0
    }
    // Children arrive in the system's window order; sorting makes the comparison independent of
    // it.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"全盘扫描(&A)", "扫描特定路径(&F)"}));
    EXPECT_EQ(status, "空闲");
    ::PostMessageA(window, WM_CLOSE, 0, 0);
  } else {
    // The process is ended by force here, so the wait below does not run to its limit; exit code
    // 99 then fails the check for 0 too.
    ADD_FAILURE() << "no window appeared";
    ::TerminateProcess(process.hProcess, 99);
  }
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0)
      << "the close box ends the program when idle";
  // Read only after the wait, since a process still running reports STILL_ACTIVE (259). Starting
  // from 1 makes a failed query fail the check as well.
  DWORD exitCode = 1;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return caption;
}

TEST(Program, StartsIntoItsIdleWindowAndClosesEachTimeWithANewCaption) {
  const std::string first = StartCheckAndClose();
  const std::string second = StartCheckAndClose();
  EXPECT_NE(first, second);
}

// Gives an empty string when the record lacks the name. The value found points into record itself,
// so it is converted to a string of its own before returning.
std::string VersionValue(const std::vector<char>& record, const std::string& name) {
  void* value = nullptr;
  UINT length = 0;  // in characters, with the terminator
  // The block's name is the language and the code page in hexadecimal: 0804, then 03a8, which is
  // 936, the same pair the test reads from Translation.
  const std::wstring path = win32::Wide("\\StringFileInfo\\080403a8\\" + name);
  if (!::VerQueryValueW(record.data(), path.c_str(), &value, &length) || length == 0) return {};
  return win32::Narrow(std::wstring_view(static_cast<const wchar_t*>(value), length - 1));
}

// The version record is Chinese (PRC) for code page 936; the program carries its banner
// bitmap and its icon.
TEST(Program, CarriesItsVersionRecordBannerAndIcon) {
  const std::string program = ProgramPath();
  DWORD ignored = 0;
  const std::wstring wideProgram = win32::Wide(program);
  // The size is 0 when the file cannot be read or has no version record, which leaves the vector
  // empty for the next check.
  std::vector<char> record(::GetFileVersionInfoSizeW(wideProgram.c_str(), &ignored));
  ASSERT_FALSE(record.empty()) << program;
  ASSERT_TRUE(::GetFileVersionInfoW(wideProgram.c_str(), 0, static_cast<DWORD>(record.size()),
                                    record.data()));
  EXPECT_EQ(VersionValue(record, "FileDescription"), "网页附加代码清除工具");
  EXPECT_EQ(VersionValue(record, "FileVersion"), "1.1.2.0");
  EXPECT_EQ(VersionValue(record, "ProductVersion"), "1.1.2.0");
  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(record.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
  // For this binary value the length is in bytes, unlike the strings' character count: one pair of
  // language and code page is two WORDs, 4 bytes.
  ASSERT_GE(length, 4u);
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 936);

  // Loaded as a data file, the program is mapped for its resources only and none of its code runs.
  HMODULE image = ::LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(::FindResourceA(image, "BMP1", MAKEINTRESOURCEA(2)), nullptr) << "RT_BITMAP";
  EXPECT_NE(::FindResourceA(image, "MAINICON", MAKEINTRESOURCEA(14)), nullptr) << "RT_GROUP_ICON";
  ::FreeLibrary(image);
}

}  // namespace
}  // namespace pagescour::ui::testing
