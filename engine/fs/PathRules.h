#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pagescour::fs {

// How one system splits and maps paths. Pure functions of their arguments, so both rule
// sets are tested on every system.
class PathRules {
 public:
  virtual ~PathRules() = default;

  virtual char Separator() const = 0;
  // Length of the folder part: up to and including the last separator (Windows: or colon);
  // 0 when there is none.
  virtual std::size_t FolderPartLength(std::string_view path) const = 0;
  // The extension with its dot, or empty: the text from the last dot when no separator
  // (Windows: nor colon) follows it.
  virtual std::string_view Extension(std::string_view path) const = 0;
  // Where the backup copy of the file at this (absolute) path goes.
  virtual std::string BackupPath(std::string_view backupRoot, std::string_view path) const = 0;
  // Whether a folder path that ends in a separator lies in the backup tree.
  virtual bool IsInBackupTree(std::string_view backupRoot, std::string_view folder) const = 0;
  // The path of the file whose backup copy this is: BackupPath the other way round; none for
  // a path BackupPath never gives.
  virtual std::optional<std::string> OriginalPath(std::string_view backupRoot,
                                                  std::string_view backupPath) const = 0;

  std::string_view FolderPart(std::string_view path) const {
    return path.substr(0, FolderPartLength(path));
  }
  std::string_view NamePart(std::string_view path) const {
    return path.substr(FolderPartLength(path));
  }
  // The folder path with a separator at its end.
  virtual std::string WithTrailingSeparator(std::string_view folder) const;
  // The folder every other hangs from, where there is one ("/"); null where each drive is a
  // tree of its own (Windows).
  virtual const char* SingleRoot() const = 0;
};

// Backslash and colon separators; a trail byte of a double-byte character is no
// separator. The lead-byte test defaults to code page 936.
class WindowsPathRules final : public PathRules {
 public:
  // A drive root such as C:\ is a folder like any other.
  const char* SingleRoot() const override { return nullptr; }
  using LeadByteTest = bool (*)(unsigned char);
  explicit WindowsPathRules(LeadByteTest isLeadByte = &IsCodePage936LeadByte);

  static bool IsCodePage936LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

  char Separator() const override { return '\\'; }
  std::size_t FolderPartLength(std::string_view path) const override;
  std::string_view Extension(std::string_view path) const override;
  std::string BackupPath(std::string_view backupRoot, std::string_view path) const override;
  bool IsInBackupTree(std::string_view backupRoot, std::string_view folder) const override;
  std::optional<std::string> OriginalPath(std::string_view backupRoot,
                                          std::string_view backupPath) const override;
  // A final 0x5C that is a trail byte is no separator, and "C:" gets one too.
  std::string WithTrailingSeparator(std::string_view folder) const override;

 private:
  // Index of the last byte in "dot, backslash, colon" that is not a trail byte, or npos.
  std::size_t LastMarker(std::string_view path, bool dotCounts) const;
  LeadByteTest isLeadByte_;
};

// Slash only; the backup tree mirrors the absolute path under the backup root.
class PosixPathRules final : public PathRules {
 public:
  char Separator() const override { return '/'; }
  const char* SingleRoot() const override { return "/"; }
  std::size_t FolderPartLength(std::string_view path) const override;
  std::string_view Extension(std::string_view path) const override;
  std::string BackupPath(std::string_view backupRoot, std::string_view path) const override;
  bool IsInBackupTree(std::string_view backupRoot, std::string_view folder) const override;
  std::optional<std::string> OriginalPath(std::string_view backupRoot,
                                          std::string_view backupPath) const override;
};

// Lower-cases only the letters A to Z.
std::string AsciiLower(std::string_view text);

}  // namespace pagescour::fs
