#include "engine/fs/PathRules.h"

namespace pagescour::fs {
namespace {

// Whether the path holds a spelling that names no other place than a plainer one would: a
// run of separators, or a "." level.
bool HasIdleSpelling(std::string_view path) {
  return path.find("//") != std::string_view::npos || path.find("/./") != std::string_view::npos ||
         path.ends_with("/.");
}

// The path with each run of separators as one and each "." level dropped, as the system reads
// it ("/root//x/./" is "/root/x/"). A ".." stays: through a link it leads elsewhere than the
// text says.
std::string PlainSpelling(std::string_view path) {
  std::string plain;
  plain.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const bool afterSeparator = !plain.empty() && plain.back() == '/';
    if (path[i] == '/' && afterSeparator) continue;
    if (path[i] == '.' && afterSeparator && (i + 1 == path.size() || path[i + 1] == '/')) continue;
    plain += path[i];
  }
  return plain;
}

constexpr std::string_view BackupSuffix = ".rename";

// The part of a backup path between the root and the suffix; none when it has neither.
std::optional<std::string_view> MirroredPart(std::string_view root, std::string_view backupPath,
                                             bool ignoreCase) {
  const bool rooted = ignoreCase ? AsciiLower(backupPath).starts_with(AsciiLower(root))
                                 : backupPath.starts_with(root);
  if (!rooted || !backupPath.ends_with(BackupSuffix) ||
      backupPath.size() <= root.size() + BackupSuffix.size()) {
    return std::nullopt;
  }
  return backupPath.substr(root.size(), backupPath.size() - root.size() - BackupSuffix.size());
}

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string PathRules::WithTrailingSeparator(std::string_view folder) const {
  std::string result(folder);
  if (result.empty() || result.back() != Separator()) result += Separator();
  return result;
}

WindowsPathRules::WindowsPathRules(LeadByteTest isLeadByte) : isLeadByte_(isLeadByte) {}

std::size_t WindowsPathRules::LastMarker(std::string_view path, bool dotCounts) const {
  // Walk forward: only a left-to-right pass knows which bytes are trail bytes.
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (isLeadByte_(byte) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (byte == '\\' || byte == ':' || (dotCounts && byte == '.')) last = i;
  }
  return last;
}

std::size_t WindowsPathRules::FolderPartLength(std::string_view path) const {
  const std::size_t last = LastMarker(path, false);
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string WindowsPathRules::WithTrailingSeparator(std::string_view folder) const {
  std::string result(folder);
  const std::size_t last = LastMarker(folder, false);
  if (folder.empty() || last != folder.size() - 1 || folder[last] != '\\') result += '\\';
  return result;
}

std::string_view WindowsPathRules::Extension(std::string_view path) const {
  const std::size_t last = LastMarker(path, true);
  if (last == std::string_view::npos || path[last] != '.') return {};
  return path.substr(last);
}

std::string WindowsPathRules::BackupPath(std::string_view backupRoot, std::string_view path) const {
  std::string backup(backupRoot);
  const std::string_view folder = FolderPart(path);
  const std::string_view name = NamePart(path);
  if (folder.size() >= 2 && folder[1] == ':') {
    // X:\dir\ -> <root>X\dir\ : the drive letter becomes the first folder level.
    char letter = folder[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    backup += letter;
    backup += folder.substr(2);
  } else {
    // A network path \\server\share\dir\ has no drive letter: keep its levels under "UNC".
    std::string_view rest = folder;
    while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
    backup += "UNC\\";
    backup += rest;
  }
  if (backup.back() != '\\') backup += '\\';
  backup += name;
  backup += ".rename";
  return backup;
}

bool WindowsPathRules::IsInBackupTree(std::string_view backupRoot, std::string_view folder) const {
  return AsciiLower(folder).starts_with(AsciiLower(backupRoot));
}

// <root>X\dir\name.rename -> X:\dir\name, <root>UNC\server\... -> \\server\...
std::optional<std::string> WindowsPathRules::OriginalPath(std::string_view backupRoot,
                                                          std::string_view backupPath) const {
  const std::string root = WithTrailingSeparator(backupRoot);
  const std::optional<std::string_view> part = MirroredPart(root, backupPath, true);
  if (!part) return std::nullopt;
  if (part->starts_with("UNC\\") && part->size() > 4) return "\\\\" + std::string(part->substr(4));
  const char letter = (*part)[0];
  const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (!isLetter || part->size() < 3 || (*part)[1] != '\\') return std::nullopt;
  return std::string(1, letter) + ":" + std::string(part->substr(1));
}

std::size_t PosixPathRules::FolderPartLength(std::string_view path) const {
  const std::size_t last = path.rfind('/');
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string_view PosixPathRules::Extension(std::string_view path) const {
  const std::size_t last = path.find_last_of("./");
  if (last == std::string_view::npos || path[last] != '.') return {};
  return path.substr(last);
}

std::string PosixPathRules::BackupPath(std::string_view backupRoot, std::string_view path) const {
  std::string backup = WithTrailingSeparator(backupRoot);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  backup += path;
  backup += ".rename";
  return backup;
}

// The root comes from HOME, which may be spelled "/root/" or "//root": the test must not depend
// on the spelling of either path.
bool PosixPathRules::IsInBackupTree(std::string_view backupRoot, std::string_view folder) const {
  if (!HasIdleSpelling(backupRoot) && !HasIdleSpelling(folder)) {
    return folder.starts_with(WithTrailingSeparator(backupRoot));
  }
  return PlainSpelling(folder).starts_with(WithTrailingSeparator(PlainSpelling(backupRoot)));
}

std::optional<std::string> PosixPathRules::OriginalPath(std::string_view backupRoot,
                                                        std::string_view backupPath) const {
  const std::optional<std::string_view> part =
      MirroredPart(WithTrailingSeparator(backupRoot), backupPath, false);
  if (!part) return std::nullopt;
  return "/" + std::string(*part);
}

}  // namespace pagescour::fs
