#include "ui/win32/Win32Dialogs.h"

#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "ui/win32/Win32Application.h"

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
    ::SendMessageA(dialog, BFFM_SETSELECTIONA, FALSE, initial);
  }
  return 0;
}

HWND OwnerOf(const Win32Application& application) {
  HWND main = application.MainWindow();
  return main && ::IsWindowVisible(main) ? main : ::GetActiveWindow();
}

}  // namespace

Answer Win32Dialogs::AskOkCancel(const std::string& text, const std::string& caption) {
  const int answer = ::MessageBoxA(OwnerOf(application_), text.c_str(), caption.c_str(),
                                   MB_OKCANCEL | MB_DEFBUTTON1);
  return answer == IDOK ? Answer::Ok : Answer::Cancel;
}

std::optional<std::string> Win32Dialogs::ChooseFolder(const std::string& prompt,
                                                      const std::string& initial) {
  HWND owner = OwnerOf(application_);
  char displayName[MAX_PATH] = {};
  BROWSEINFOA browse{};
  browse.hwndOwner = owner;
  browse.pszDisplayName = displayName;
  browse.lpszTitle = prompt.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = SelectInitialFolder;
  const UniqueItemIdList start(initial.empty() ? nullptr : ::ILCreateFromPathA(initial.c_str()));
  browse.lParam = reinterpret_cast<LPARAM>(start.get());

  UniqueItemIdList chosen;
  {
    const ErrorModeScope noCriticalErrorBoxes(SEM_FAILCRITICALERRORS);
    const OtherWindowsDisabled others(owner);
    chosen.reset(::SHBrowseForFolderA(&browse));
  }
  if (!chosen) return std::nullopt;
  char path[MAX_PATH] = {};
  if (!::SHGetPathFromIDListA(chosen.get(), path)) return std::nullopt;
  return std::string(path);
}

}  // namespace pagescour::ui::win32
