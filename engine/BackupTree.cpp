#include "engine/BackupTree.h"

#include <algorithm>
#include <cstdint>

namespace pagescour {
namespace {

const std::string Suffix = ".rename";
// The longest name the systems we run on let a folder entry have (NAME_MAX on Linux; Windows
// counts characters, of which a byte is at most one).
constexpr std::size_t LongestName = 255;
constexpr std::size_t HashDigits = 16;
// "~" and the hash: what a shortened name ends with before its suffix.
constexpr std::size_t ShortenedTail = 1 + HashDigits;

// FNV-1a: enough to keep apart the few pages of one folder whose names are this long.
std::uint64_t NameHash(const std::string& name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char byte : name) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text(HashDigits, '0');
  for (std::size_t i = HashDigits; i-- > 0; value >>= 4) text[i] = digits[value & 0xF];
  return text;
}

// The root's parent, which holds it, and the root's own name.
std::pair<std::string, std::string> SplitRoot(const fs::PathRules& rules, std::string root) {
  while (root.size() > 1 && root.back() == rules.Separator()) root.pop_back();
  const std::size_t cut = rules.FolderPartLength(root);
  return {root.substr(0, cut), root.substr(cut)};
}

}  // namespace

BackupTree::BackupTree(fs::FileSystem& fileSystem)
    : fileSystem_(fileSystem), rootPath_(fileSystem.BackupRoot()) {}

fs::Opened<fs::Folder> BackupTree::OpenRoot(bool create) {
  const auto [homePath, rootName] = SplitRoot(fileSystem_.Rules(), rootPath_);
  // The home folder is the user's own, however its path is spelled.
  const fs::Opened<fs::Folder> home = fileSystem_.OpenFolder(homePath);
  if (!home) return fs::Opened<fs::Folder>::Failed(home.Error());
  fs::Opened<fs::Folder> root = home->OpenFolder(rootName);
  if (root || !create) return root;
  // Another run may have made it meanwhile.
  if (const fs::Result made = home->CreateFolder(rootName, fs::NameLife::Kept);
      !made && !fs::IsAlreadyExisting(made.error)) {
    return fs::Opened<fs::Folder>::Failed(made.error);
  }
  return home->OpenFolder(rootName);
}

std::string BackupTree::RootName() const {
  return SplitRoot(fileSystem_.Rules(), rootPath_).second;
}

// Asked by path: the home folder's own links are the user's, and a link in the root's place is
// no root (the query does not follow it).
bool BackupTree::IsRoot(const fs::FileInfo& info) {
  const auto [home, name] = SplitRoot(fileSystem_.Rules(), rootPath_);
  const std::optional<fs::FileInfo> rootInfo = fileSystem_.Query(home + name);
  return rootInfo && rootInfo->IsFolder() && rootInfo->identity.device == info.identity.device &&
         rootInfo->identity.inode == info.identity.inode;
}

std::vector<std::string> BackupTree::MirrorLevels(const std::string& pageFolder) const {
  const fs::PathRules& rules = fileSystem_.Rules();
  // The path a backup of a page named "x" in that folder would have, without its root and
  // the name: the levels, as the backup path rule makes them.
  const std::string probe =
      rules.BackupPath(rootPath_, rules.WithTrailingSeparator(pageFolder) + "x");
  std::string_view rest(probe);
  rest.remove_prefix(std::min(rest.size(), rootPath_.size()));
  rest = rules.FolderPart(rest);
  // The folder part ends in a separator, and so does each shorter one that FolderPart cuts:
  // one is dropped before each cut, so that a name whose last byte only looks like one (a
  // trail byte 0x5C on Windows) keeps it.
  std::vector<std::string> levels;
  while (!rest.empty()) {
    rest.remove_suffix(1);
    const std::size_t cut = rules.FolderPartLength(rest);
    const std::string level(rest.substr(cut));
    if (!level.empty() && level != ".") levels.push_back(level);
    rest = rest.substr(0, cut);
  }
  std::reverse(levels.begin(), levels.end());
  return levels;
}

fs::Opened<fs::Folder> BackupTree::OpenMirror(const std::string& pageFolder, bool create) {
  fs::Opened<fs::Folder> folder = OpenRoot(create);
  for (const std::string& level : MirrorLevels(pageFolder)) {
    if (!folder) return folder;
    fs::Opened<fs::Folder> next = folder->OpenFolder(level);
    if (!next && create && fs::IsNoSuchEntry(next.Error())) {
      // Another repair of the same scan may have made it meanwhile.
      const fs::Result made = folder->CreateFolder(level, fs::NameLife::Kept);
      next = made || fs::IsAlreadyExisting(made.error) ? folder->OpenFolder(level)
                                                       : fs::Opened<fs::Folder>::Failed(made.error);
    }
    folder = std::move(next);
  }
  return folder;
}

std::string BackupTree::BackupName(const std::string& pageName) {
  if (pageName.size() + Suffix.size() <= LongestName) return pageName + Suffix;
  std::size_t keep = LongestName - Suffix.size() - ShortenedTail;
  // A character is not cut in two: the cut moves back over UTF-8 continuation bytes.
  while (keep > 0 && (static_cast<unsigned char>(pageName[keep]) & 0xC0) == 0x80) --keep;
  return pageName.substr(0, keep) + "~" + Hex(NameHash(pageName)) + Suffix;
}

bool BackupTree::IsShortenedName(const std::string& backupName) {
  if (!backupName.ends_with(Suffix) || backupName.size() < Suffix.size() + ShortenedTail) {
    return false;
  }
  const std::size_t tail = backupName.size() - Suffix.size() - ShortenedTail;
  if (backupName[tail] != '~') return false;
  for (std::size_t i = tail + 1; i < tail + ShortenedTail; ++i) {
    const char c = backupName[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::string> BackupTree::PageName(const std::string& backupName) {
  if (!backupName.ends_with(Suffix) || backupName.size() == Suffix.size()) return std::nullopt;
  return backupName.substr(0, backupName.size() - Suffix.size());
}

}  // namespace pagescour
