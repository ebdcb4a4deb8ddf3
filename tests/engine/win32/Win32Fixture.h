#pragma once

// Helpers for the Windows tests, over the same ANSI API as the backend: attribute words,
// folders and trees made and removed by their ANSI names. The portable ones come with them.

#include <set>
#include <string>

#include "engine/fs/win32/WindowsHeaders.h"
#include "tests/support/Fixture.h"

namespace pagescour::testing {

// Removes a file or a whole tree, read-only entries included; failures are ignored.
inline void RemoveTree(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (!::DeleteFileA(path.c_str())) ::RemoveDirectoryA(path.c_str());
    return;
  }
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA((path + "\\*.*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") RemoveTree(path + "\\" + name);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryA(path.c_str());
}

// Creates every missing folder of path (given without a final separator).
inline void CreateFolders(const std::string& path) {
  for (std::size_t at = 3; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '\\') {
      ::CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
  }
}

inline bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The attribute word, or INVALID_FILE_ATTRIBUTES.
inline DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesA(path.c_str()); }

// The names in one folder, without . and .., as the ANSI calls give them.
inline std::set<std::string> AnsiNamesIn(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA((folder + "\\*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.insert(name);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  return names;
}

}  // namespace pagescour::testing
