#include "ui/win32/Win32FolderDialog.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <cwctype>
#include <memory>

#include "engine/fs/WideText.h"
#include "ui/win32/Win32Text.h"

namespace pagescour::ui::win32 {
namespace {

struct ItemIdListDeleter {
  void operator()(ITEMIDLIST* list) const { ::CoTaskMemFree(list); }
};
using UniqueItemIdList = std::unique_ptr<ITEMIDLIST, ItemIdListDeleter>;

// The longest path Windows has: a folder deeper than MAX_PATH comes whole.
constexpr DWORD LongestPath = 32768;

// The file-system path of a shell item; empty for a virtual folder such as the Desktop's
// "Computer".
std::wstring PathOf(LPCITEMIDLIST item) {
  std::wstring path(LongestPath, L'\0');
  if (!item || !::SHGetPathFromIDListEx(item, path.data(), LongestPath, GPFIDL_DEFAULT)) return {};
  path.resize(std::char_traits<wchar_t>::length(path.c_str()));
  return path;
}

std::wstring BoxText(HWND box) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(box)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(box, text.data(), int(text.size()))));
  return text;
}

// A path copied from an address bar or as a file's "path" may come with blanks around it or
// in double quotes.
std::wstring Unquoted(std::wstring text) {
  const auto blank = [](wchar_t c) { return std::iswspace(c) != 0; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  text.erase(0, start);
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// Only a full path is taken from the box: a name relative to the selection is read one way
// by Windows and ignored by Wine, so neither gets to guess.
bool IsFullPath(const std::wstring& path) {
  const bool drive = path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' &&
                     (path[2] == L'\\' || path[2] == L'/');
  return drive || path.starts_with(L"\\\\");
}

// The folder a full path names, spelled as the system spells paths ("/" as "\\", no "." or
// "..", no separator at the end but a drive's); nullopt when it names no folder.
std::optional<std::wstring> FolderNamed(const std::wstring& path) {
  if (!IsFullPath(path)) return std::nullopt;
  std::wstring full(LongestPath, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), LongestPath, full.data(), nullptr);
  if (length == 0 || length >= LongestPath) return std::nullopt;
  full.resize(length);
  if (full.size() > 3 && full.back() == L'\\') full.pop_back();
  const DWORD attributes = ::GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return full;
}

// OK stays usable while the box holds text, also when the tree shows a virtual folder: the
// box, not the tree, is what OK takes.
void EnableOkForTheBox(HWND dialog, HWND box) {
  ::SendMessageW(dialog, BFFM_ENABLEOK, 0, ::GetWindowTextLengthW(box) > 0);
}

// What the dialog's handlers share while it is open.
struct Browse {
  std::wstring initialPath;
  LPCITEMIDLIST initial = nullptr;
  std::wstring selected;     // the tree's, empty for a virtual folder
  HWND dialogBox = nullptr;  // the dialog's own, hidden
  HWND box = nullptr;
  std::optional<std::wstring> chosen;
};

RECT PlaceOf(HWND control) {
  RECT place{};
  ::GetWindowRect(control, &place);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// The dialog's own box takes no more than it can show at once under Wine, so a typed or
// pasted path is cut at the box's edge; a box of ours in its place scrolls, on both systems.
void ReplacePathBox(HWND dialog, Browse& browse) {
  HWND own = ::FindWindowExW(dialog, nullptr, L"Edit", nullptr);
  if (!own) return;
  const RECT place = PlaceOf(own);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(own, GWL_STYLE));
  const auto extendedStyle = static_cast<DWORD>(::GetWindowLongPtrW(own, GWL_EXSTYLE));
  HWND box = ::CreateWindowExW(extendedStyle, L"Edit", L"",
                               style | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, place.left,
                               place.top, place.right - place.left, place.bottom - place.top,
                               dialog, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!box) return;
  ::SendMessageW(box, WM_SETFONT, ::SendMessageW(own, WM_GETFONT, 0, 0), FALSE);
  ::SetWindowPos(box, own, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::ShowWindow(own, SW_HIDE);
  ::EnableWindow(own, FALSE);
  browse.dialogBox = own;
  browse.box = box;
}

// OK takes the folder the box names, whatever the tree shows or the dialog would make of the
// text; a box that names no folder keeps the dialog open for the user to correct it. The
// dialog then ends as on cancel, and the choice is read from here.
LRESULT CALLBACK OkTakesTheBox(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR data) {
  auto& browse = *reinterpret_cast<Browse*>(data);
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && browse.box) {
    browse.chosen = FolderNamed(Unquoted(BoxText(browse.box)));
    if (browse.chosen) {
      ::EndDialog(dialog, 0);
    } else {
      ::MessageBeep(MB_ICONWARNING);
      ::SetFocus(browse.box);
      ::SendMessageW(browse.box, EM_SETSEL, 0, -1);
    }
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE &&
      reinterpret_cast<HWND>(lParam) == browse.box) {
    EnableOkForTheBox(dialog, browse.box);
  }
  if (message == WM_SIZE && browse.box) {
    // The dialog lays out its own box as it is resized; ours follows it.
    const LRESULT result = ::DefSubclassProc(dialog, message, wParam, lParam);
    const RECT place = PlaceOf(browse.dialogBox);
    ::MoveWindow(browse.box, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, TRUE);
    return result;
  }
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(dialog, OkTakesTheBox, id);
  return ::DefSubclassProc(dialog, message, wParam, lParam);
}

// The folder comes as an item list made before the dialog opens, not as a path for the dialog
// to resolve: Wine's dialog, the first in a process, at times failed to resolve the path and
// opened on the Desktop, and OK then gave the Desktop back.
int CALLBACK OnBrowseEvent(HWND dialog, UINT message, LPARAM data, LPARAM state) {
  auto& browse = *reinterpret_cast<Browse*>(state);
  if (message == BFFM_INITIALIZED) {
    ReplacePathBox(dialog, browse);
    ::SetWindowSubclass(dialog, OkTakesTheBox, 0, reinterpret_cast<DWORD_PTR>(&browse));
    if (browse.initial) {
      ::SendMessageW(dialog, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(browse.initial));
    }
    // Wine's tree finds a folder of a non-ASCII name by its path, not by its item list.
    if (!browse.initialPath.empty() && browse.selected != browse.initialPath) {
      ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(browse.initialPath.c_str()));
    }
    // Should the tree still not show it, the box does, and OK takes the box.
    if (browse.box && !browse.initialPath.empty()) {
      ::SetWindowTextW(browse.box, browse.initialPath.c_str());
    }
  } else if (message == BFFM_SELCHANGED && browse.box) {
    // The dialog itself shows only the folder's name, which says nothing of where it is.
    const std::wstring path = PathOf(reinterpret_cast<LPCITEMIDLIST>(data));
    browse.selected = path;
    if (!path.empty()) ::SetWindowTextW(browse.box, path.c_str());
    EnableOkForTheBox(dialog, browse.box);
  }
  return 0;
}

}  // namespace

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& prompt,
                                           const std::string& initial) {
  const std::wstring title = Wide(prompt);
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.pszDisplayName = displayName;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  browse.lpfn = OnBrowseEvent;
  const std::optional<std::u16string> start = fs::WideFromUtf8(initial);
  const UniqueItemIdList startItem(
      initial.empty() || !start
          ? nullptr
          : ::ILCreateFromPathW(reinterpret_cast<const wchar_t*>(start->c_str())));
  Browse state{.initial = startItem.get()};
  if (startItem) state.initialPath.assign(start->begin(), start->end());
  browse.lParam = reinterpret_cast<LPARAM>(&state);

  // With a box of ours, OK ends the dialog as cancel does and the choice is the box's; a
  // dialog that had no box to replace answers for itself.
  const UniqueItemIdList returned(::SHBrowseForFolderW(&browse));
  if (!state.box && returned) {
    const std::wstring path = PathOf(returned.get());
    if (!path.empty()) state.chosen = path;
  }
  if (!state.chosen) return std::nullopt;
  return fs::Utf8FromWide(std::u16string(reinterpret_cast<const char16_t*>(state.chosen->data()),
                                         state.chosen->size()));
}

}  // namespace pagescour::ui::win32
