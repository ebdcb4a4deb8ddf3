// Where a backup copy goes, under both rule sets: always inside the backup root, in a folder
// the walk recognises as backup tree (so backups are never scanned as pages), under the
// file's own name plus ".rename"; on POSIX exactly the root followed by the absolute path.

#include "engine/fs/PathRules.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace pagescour;

// Whether "." or ".." stands between separators (Windows: backslash or colon).
bool HasDotComponent(std::string_view path, std::string_view separators) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(separators, start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (component == "." || component == "..") return true;
    start = end + 1;
  }
  return false;
}

void Check(const fs::PathRules& rules, std::string_view separators, std::string_view root,
           std::string_view path) {
  const std::string backup = rules.BackupPath(root, path);
  FUZZ_CHECK(std::string_view(backup).ends_with(std::string(rules.NamePart(path)) + ".rename"));
  // Roots the system hands out end in a separator, and only such roots promise the rest.
  if (root.empty() || rules.FolderPartLength(root) != root.size()) return;
  FUZZ_CHECK(std::string_view(backup).starts_with(root));
  FUZZ_CHECK(rules.IsInBackupTree(root, rules.FolderPart(backup)));
  // What lies below the root never climbs out of it.
  if (!HasDotComponent(path, separators)) {
    FUZZ_CHECK(!HasDotComponent(std::string_view(backup).substr(root.size()), separators));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::string root = input.Field();
  const std::string path = input.Rest();
  static const fs::WindowsPathRules windows;
  static const fs::PosixPathRules posix;
  Check(windows, "\\:", root, path);
  Check(posix, "/", root, path);

  std::string_view relative = path;
  while (relative.starts_with('/')) relative.remove_prefix(1);
  FUZZ_CHECK(posix.BackupPath(root, path) ==
             posix.WithTrailingSeparator(root) + std::string(relative) + ".rename");
  return 0;
}
