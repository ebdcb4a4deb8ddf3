#include "ui/win32/Win32Dialogs.h"

#include <objbase.h>
#include <shlobj.h>
// After windows.h: the common dialogs' header needs its types.
#include <commdlg.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/WideText.h"
#include "ui/win32/Win32Application.h"
#include "ui/win32/Win32Text.h"

namespace pagescour::ui::win32 {
namespace {

struct ItemIdListDeleter {
  void operator()(ITEMIDLIST* list) const { ::CoTaskMemFree(list); }
};
using UniqueItemIdList = std::unique_ptr<ITEMIDLIST, ItemIdListDeleter>;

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

// The folder comes as an item list made before the dialog opens, not as a path for the dialog
// to resolve: Wine's dialog, the first in a process, at times failed to resolve the path and
// opened on the Desktop, and OK then gave the Desktop back.
int CALLBACK SelectInitialFolder(HWND dialog, UINT message, LPARAM, LPARAM initial) {
  if (message == BFFM_INITIALIZED && initial) {
    ::SendMessageW(dialog, BFFM_SETSELECTIONW, FALSE, initial);
  }
  return 0;
}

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
  const std::wstring title = Wide(prompt);
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.pszDisplayName = displayName;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = SelectInitialFolder;
  const std::optional<std::u16string> start = fs::WideFromUtf8(initial);
  const UniqueItemIdList startItem(
      initial.empty() || !start
          ? nullptr
          : ::ILCreateFromPathW(reinterpret_cast<const wchar_t*>(start->c_str())));
  browse.lParam = reinterpret_cast<LPARAM>(startItem.get());

  UniqueItemIdList chosen;
  {
    const ErrorModeScope noCriticalErrorBoxes(SEM_FAILCRITICALERRORS);
    const OtherWindowsDisabled others(owner);
    chosen.reset(::SHBrowseForFolderW(&browse));
  }
  if (!chosen) return std::nullopt;
  // A folder deeper than MAX_PATH comes whole: the longest path Windows has.
  std::u16string path(32768, u'\0');
  if (!::SHGetPathFromIDListEx(chosen.get(), reinterpret_cast<wchar_t*>(path.data()),
                               static_cast<DWORD>(path.size()), GPFIDL_DEFAULT)) {
    return std::nullopt;
  }
  path.resize(std::char_traits<char16_t>::length(path.c_str()));
  return fs::Utf8FromWide(path);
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
