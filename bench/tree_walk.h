#pragma once

// The walk shared by the plain method and the floor: depth first, each folder entered the
// moment it is met, entries in the file system's order, symbolic links and special files
// never opened. Folders are opened relative to their parent so the walk's own cost stays
// near the least a walk can cost.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace bench {

inline bool IsPageExtension(std::string_view extension) {
  static constexpr std::array<std::string_view, 12> kExtensions = {
      ".asp",   ".htm", ".html", ".vbs", ".js",  ".mspx",
      ".mhtml", ".php", ".aspx", ".cgi", ".jsp", ".shtml"};
  if (extension.size() > 6) return false;
  char lower[8];
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char c = extension[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string_view folded(lower, extension.size());
  for (std::string_view known : kExtensions) {
    if (folded == known) return true;
  }
  return false;
}

// A web page by its name: the text from the last dot, compared without regard to case.
// Hidden names count too: ".htm" and ".a.php" are pages.
inline bool IsPageName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && IsPageExtension(name.substr(dot));
}

enum class EntryKind { Folder, File, Other };

inline EntryKind KindOf(int folder, const dirent& entry) {
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {
    struct stat info {};
    if (fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
    if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
  }
  if (type == DT_DIR) return EntryKind::Folder;
  return type == DT_REG ? EntryKind::File : EntryKind::Other;
}

// Calls onFile(folderFd, name, path) for every regular file under the open folder; path is
// the folder's path with the name appended, valid during the call only.
template <typename OnFile>
void WalkFolder(int folder, std::string& path, OnFile& onFile) {
  DIR* listing = fdopendir(folder);
  if (listing == nullptr) {
    close(folder);
    return;
  }
  std::size_t base = path.size();
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    path.resize(base);
    path += name;
    switch (KindOf(folder, *entry)) {
      case EntryKind::Folder: {
        int child = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
          path += '/';
          WalkFolder(child, path, onFile);
        }
        break;
      }
      case EntryKind::File:
        onFile(folder, name, path);
        break;
      case EntryKind::Other:
        break;
    }
  }
  path.resize(base);
  closedir(listing);
}

template <typename OnFile>
bool WalkTree(const std::string& root, OnFile onFile) {
  int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  std::string path = root;
  if (path.empty() || path.back() != '/') path += '/';
  WalkFolder(folder, path, onFile);
  return true;
}

}  // namespace bench
