#pragma once

// Helpers for the Windows tests, over the same wide API as the backend: paths are UTF-8, as the
// engine holds them, and reach the system in their "\\?\" form, so that a tree deeper than
// MAX_PATH is made and removed as easily as any. The portable ones come with them.

#include <set>
#include <string>

#include "engine/fs/win32/SystemPaths.h"
#include "platform/win32/WindowsHeaders.h"
#include "tests/support/Fixture.h"

namespace pagescour::testing {

// The path as the system's calls take it; empty (which names nothing) when it cannot be made.
inline std::wstring SystemPath(const std::string& path) {
  return fs::win32::LongPath(path).value_or(std::wstring());
}

// The "\\?\" form of an absolute path spelled exactly, for a name that SystemPath, which
// resolves a path as a user types it, would change: a final dot or space is dropped there.
inline std::wstring ExactSystemPath(const std::string& absolute) {
  return L"\\\\?\\" + fs::win32::Wide(absolute).value_or(std::wstring());
}

// Removes a file or a whole tree, read-only entries included; failures are ignored. Entries
// beneath are named exactly as listed, a final dot or space included.
inline void RemoveSystemTree(const std::wstring& system) {
  const DWORD attributes = ::GetFileAttributesW(system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesW(system.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (!::DeleteFileW(system.c_str())) ::RemoveDirectoryW(system.c_str());
    return;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((system + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") RemoveSystemTree(system + L"\\" + name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(system.c_str());
}

inline void RemoveTree(const std::string& path) { RemoveSystemTree(SystemPath(path)); }

// Creates every missing folder of path (given without a final separator).
inline void CreateFolders(const std::string& path) {
  for (std::size_t at = 3; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '\\') {
      ::CreateDirectoryW(SystemPath(path.substr(0, at)).c_str(), nullptr);
    }
  }
}

inline bool Exists(const std::string& path) {
  return ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The attribute word, or INVALID_FILE_ATTRIBUTES.
inline DWORD AttributesOf(const std::string& path) {
  return ::GetFileAttributesW(SystemPath(path).c_str());
}

inline bool SetAttributes(const std::string& path, DWORD word) {
  return ::SetFileAttributesW(SystemPath(path).c_str(), word) != FALSE;
}

// Writes content to a file at any depth, the folders above it existing; false when it cannot.
inline bool WriteSystemFile(const std::wstring& system, const std::string& content) {
  const HANDLE file = ::CreateFileW(system.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done =
      ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size();
  ::CloseHandle(file);
  return done;
}

inline bool WriteLongFile(const std::string& path, const std::string& content) {
  return WriteSystemFile(SystemPath(path), content);
}

// The content of a file at any depth; empty when it cannot be read.
inline std::string ReadSystemFile(const std::wstring& system) {
  const HANDLE file = ::CreateFileW(system.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    content.append(buffer, got);
  }
  ::CloseHandle(file);
  return content;
}

inline std::string ReadLongFile(const std::string& path) {
  return ReadSystemFile(SystemPath(path));
}

// The names in one folder, without . and .., as the wide calls give them, in UTF-8.
inline std::set<std::string> WideNamesIn(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((SystemPath(folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = fs::win32::Utf8(found.cFileName);
    if (name != "." && name != "..") names.insert(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

}  // namespace pagescour::testing
