#include "ui/win32/Win32Dialogs.h"

#include <windows.h>
// After windows.h: the common dialogs' header needs its types.
#include <commdlg.h>

#include <string>
#include <vector>

#include "engine/fs/WideText.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32FolderDialog.h"
#include "ui/win32/Win32Text.h"

namespace pagescour::ui::win32 {
namespace {

class ErrorModeScope {
 public:
  explicit ErrorModeScope(UINT mode) : previous_(::SetErrorMode(mode)) {}
  ~ErrorModeScope() { ::SetErrorMode(previous_); }
  ErrorModeScope(const ErrorModeScope&) = delete;
  ErrorModeScope& operator=(const ErrorModeScope&) = delete;

 private:
  UINT previous_;
};

// Disables this thread's other visible top-level windows while it lives; the dialog itself
// disables its owner.
class OtherWindowsDisabled {
 public:
  explicit OtherWindowsDisabled(HWND owner) : owner_(owner) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &OtherWindowsDisabled::Visit,
                        reinterpret_cast<LPARAM>(this));
    for (HWND window : disabled_) ::EnableWindow(window, FALSE);
  }
  ~OtherWindowsDisabled() {
    for (HWND window : disabled_) {
      if (::IsWindow(window)) ::EnableWindow(window, TRUE);
    }
  }
  OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
  OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK Visit(HWND window, LPARAM self) {
    auto* scope = reinterpret_cast<OtherWindowsDisabled*>(self);
    if (window != scope->owner_ && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
      scope->disabled_.push_back(window);
    }
    return TRUE;
  }
  HWND owner_;
  std::vector<HWND> disabled_;
};

HWND OwnerOf(const Win32Application& application) {
  HWND main = application.MainWindow();
  return main && ::IsWindowVisible(main) ? main : ::GetActiveWindow();
}

}  // namespace

Answer Win32Dialogs::AskOkCancel(const std::string& text, const std::string& caption) {
  const int answer = ::MessageBoxW(OwnerOf(application_), Wide(text).c_str(), Wide(caption).c_str(),
                                   MB_OKCANCEL | MB_DEFBUTTON1);
  return answer == IDOK ? Answer::Ok : Answer::Cancel;
}

// The folders are the engine's paths, in UTF-8 like every layer text, so that the dialog
// reaches and gives back a folder of any name.
std::optional<std::string> Win32Dialogs::ChooseFolder(const std::string& prompt,
                                                      const std::string& initial) {
  HWND owner = OwnerOf(application_);
  const ErrorModeScope noCriticalErrorBoxes(SEM_FAILCRITICALERRORS);
  const OtherWindowsDisabled others(owner);
  return BrowseForFolder(owner, prompt, initial);
}

std::optional<std::string> Win32Dialogs::ChooseSaveFile(const std::string& prompt,
                                                        const std::string& suggestedName) {
  // Pairs of a type's name and its pattern, each ended by a NUL, the list by another.
  const std::wstring filter = Wide("CSV (*.csv)") + L'\0' + L"*.csv" + L'\0' +
                              Wide("文本 (*.txt)") + L'\0' + L"*.txt" + L'\0';
  const std::wstring title = Wide(prompt);
  // The longest path Windows has.
  std::wstring file(32768, L'\0');
  const std::wstring suggested = Wide(suggestedName);
  file.replace(0, suggested.size(), suggested);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = OwnerOf(application_);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  // Given a default, the dialog adds the chosen type's extension to a name typed without one.
  dialog.lpstrDefExt = L"csv";
  dialog.Flags =
      OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
  file.resize(std::char_traits<wchar_t>::length(file.c_str()));
  return fs::Utf8FromWide(
      std::u16string(reinterpret_cast<const char16_t*>(file.data()), file.size()));
}

}  // namespace pagescour::ui::win32
