#pragma once

// Helpers for the Windows tests, over the same ANSI API as the backend: one fresh folder per
// test under the system's temporary folder, one-line writers and readers, attribute words.

#include "engine/fs/win32/WindowsHeaders.h"

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>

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

inline std::string SystemTemporaryFolder() {
  char temp[MAX_PATH + 1] = {};
  if (::GetTempPathA(sizeof temp, temp) == 0) std::abort();
  return temp;
}

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() : TempFolder(SystemTemporaryFolder()) {}
  // A fresh folder in parent, which ends in a separator.
  explicit TempFolder(const std::string& parent) {
    static std::atomic<unsigned> counter{0};
    for (;;) {
      path_ = parent + "pagescour-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
              std::to_string(counter++);
      if (::CreateDirectoryA(path_.c_str(), nullptr)) return;
      if (::GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    }
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

 private:
  std::string path_;
};

// Creates every missing folder of path (given without a final separator).
inline void CreateFolders(const std::string& path) {
  for (std::size_t at = 3; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '\\') {
      ::CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
  }
}

// Writes content to path, replacing a file there; false when the file cannot be written.
inline bool WriteFile(const std::string& path, const std::string& content) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size();
  return ::CloseHandle(file) && ok;
}

inline std::string ReadFile(const std::string& path) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    content.append(buffer, got);
  }
  ::CloseHandle(file);
  return content;
}

inline bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The attribute word, or INVALID_FILE_ATTRIBUTES.
inline DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesA(path.c_str()); }

// The names in one folder, without . and ..
inline std::set<std::string> NamesIn(const std::string& folder) {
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
