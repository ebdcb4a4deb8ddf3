#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fs/FileSystem.h"

namespace pagescour {

// The tree that holds this user's backups: its root folder, named by the file system
// (FileSystem::BackupRoot), and beneath it a copy of each backed-up page's folder path. The
// root's parent (the home folder) is the user's own and is reached however its path is spelled,
// links and all; everything from the root down is reached one level at a time through no link,
// so no one who can write in the pages' folders can steer a backup or a restore elsewhere.
class BackupTree {
 public:
  explicit BackupTree(fs::FileSystem& fileSystem);

  // The root's path, ending in a separator: for display and the names of backups.
  const std::string& RootPath() const { return rootPath_; }
  // The root folder, created when asked and missing; null when it cannot be, the reason left
  // for LastSystemError.
  fs::Opened<fs::Folder> OpenRoot(bool create);
  // The root folder's own name, as its parent lists it.
  std::string RootName() const;
  // Whether the info, of a folder reached by whatever path, is of the root folder.
  bool IsRoot(const fs::FileInfo& info);
  // The levels beneath the root that copy the page folder given (a folder path as a scan names
  // it, ending in a separator or not).
  std::vector<std::string> MirrorLevels(const std::string& pageFolder) const;
  // The copy of the page folder in the tree, reached from the root through no link; each
  // missing level created when asked. A failure, with its reason, when it cannot be.
  fs::Opened<fs::Folder> OpenMirror(const std::string& pageFolder, bool create);

  // The name of the backup of a page of that name: the page's name followed by ".rename", or,
  // where that would be longer than the system lets a name be, the first bytes of the page's
  // name, "~", a hash of the whole name in 16 hex digits and ".rename".
  static std::string BackupName(const std::string& pageName);
  // The page name a backup name stands for, where the name alone tells it: the backup name
  // without ".rename"; none for a shortened name (see IsShortenedName) or no backup's.
  static std::optional<std::string> PageName(const std::string& backupName);
  // Whether the backup name is one BackupName shortened: only the page folder's own entries
  // tell which page it stands for (the one whose BackupName it is).
  static bool IsShortenedName(const std::string& backupName);

 private:
  fs::FileSystem& fileSystem_;
  const std::string rootPath_;
};

}  // namespace pagescour
