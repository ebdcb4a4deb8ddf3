// The folder walk. Depth first in the file system's own order: a subfolder is walked the
// moment it is met and its own entry examined after its subtree. It keeps an explicit stack
// of levels instead of recursing, so the depth of a tree is bounded neither by the thread's
// stack nor, past a few dozen levels, by the number of open descriptors.
#include "engine/Walk.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Infection.h"
#include "engine/Repair.h"
#include "engine/fs/FileSystem.h"
#include "engine/fs/MountBoundaries.h"
#include "engine/state/ScanState.h"

namespace pagescour {
namespace {

using fs::AttributeWord;
using fs::DirectoryEntry;

// Entries with any other bit (links, devices, compressed, offline...) are passed over.
constexpr AttributeWord EntryAttributeMask = 0x3F;

// Levels deeper than this read their whole listing into memory and close it at once: one
// open listing per level would run out of descriptors in a deep tree. The entries still come
// in the listing's order.
constexpr std::size_t OpenLevelLimit = 64;

bool IsDotOrDotDot(const std::string& name) { return name == "." || name == ".."; }

// One folder under walk: its listing, still open or already read whole.
class Level {
 public:
  Level(std::string dir, std::string entryPath, AttributeWord entryAttributes,
        std::unique_ptr<fs::DirectoryEnumeration> listing)
      : dir_(std::move(dir)),
        entryPath_(std::move(entryPath)),
        entryAttributes_(entryAttributes),
        device_(listing->Device()),
        listing_(std::move(listing)) {}

  // Reads the rest of the listing and closes it.
  void ReadWhole() {
    DirectoryEntry entry;
    while (listing_->Next(entry)) entries_.push_back(std::move(entry));
    listing_.reset();
  }

  bool Next(DirectoryEntry& entry) {
    if (listing_) return listing_->Next(entry);
    if (nextEntry_ == entries_.size()) return false;
    entry = std::move(entries_[nextEntry_++]);
    return true;
  }

  const std::string& Dir() const { return dir_; }
  // The folder's own entry in its parent; empty for the folder the walk started in.
  const std::string& EntryPath() const { return entryPath_; }
  AttributeWord EntryAttributes() const { return entryAttributes_; }
  std::uint64_t Device() const { return device_; }

 private:
  std::string dir_;  // ends in a separator
  std::string entryPath_;
  AttributeWord entryAttributes_;
  std::uint64_t device_;
  std::unique_ptr<fs::DirectoryEnumeration> listing_;
  std::vector<DirectoryEntry> entries_;
  std::size_t nextEntry_ = 0;
};

class Walker {
 public:
  Walker(ScanHost& host, StayOnFileSystem stay)
      : host_(host),
        stay_(stay),
        fileSystem_(fs::CurrentFileSystem()),
        state_(TheScanState()),
        backupRoot_(fileSystem_.BackupRoot()) {}

  void Walk(const std::string& folder) {
    const std::unique_ptr<fs::Confinement> confinement = fileSystem_.ConfineTo(folder);
    if (!confinement) return;
    if (!Enter(fileSystem_.Rules().WithTrailingSeparator(folder), std::string(), 0)) return;
    while (!levels_.empty()) Step();
  }

 private:
  void Step();
  bool Enter(std::string dir, std::string entryPath, AttributeWord entryAttributes);
  bool MayEnter(std::uint64_t device);
  void EndLevel();
  void Examine(const std::string& path, AttributeWord attributes);
  void Treat(const std::string& path);

  ScanHost& host_;
  const StayOnFileSystem stay_;
  fs::FileSystem& fileSystem_;
  ScanState& state_;
  const std::string backupRoot_;
  fs::MountBoundaries mounts_;
  std::vector<Level> levels_;
};

// Takes the next entry of the deepest level: a folder is entered at once, a file examined,
// unless a stop was asked for, which ends this level at its first file entry.
void Walker::Step() {
  Level& level = levels_.back();
  DirectoryEntry entry;
  if (!level.Next(entry)) return EndLevel();
  if (IsDotOrDotDot(entry.name)) return;
  std::string full = level.Dir() + entry.name;
  if (entry.attributes & fs::attribute::Directory) {
    std::string dir = fileSystem_.Rules().WithTrailingSeparator(full);
    if (!Enter(std::move(dir), full, entry.attributes)) Examine(full, entry.attributes);
    return;
  }
  if (!state_.ScanActive) return EndLevel();
  Examine(full, entry.attributes);
}

// Starts walking dir; false when it is not walked at all (backup tree, unreadable, another
// file system it may not enter).
bool Walker::Enter(std::string dir, std::string entryPath, AttributeWord entryAttributes) {
  try {
    if (fileSystem_.Rules().IsInBackupTree(backupRoot_, dir)) return false;
    // A bind mount inside a drive shows files of the drive's own device again: a drive's walk
    // leaves every mount to its own walk, not only those of other devices.
    if (stay_ == StayOnFileSystem::Yes && !entryPath.empty() && mounts_.IsMountPoint(entryPath)) {
      return false;
    }
    // A subfolder is opened by its name without a final separator: a separator would make the
    // system follow a link that replaced the folder since it was listed.
    std::unique_ptr<fs::DirectoryEnumeration> listing =
        fileSystem_.OpenDirectory(entryPath.empty() ? dir : entryPath);
    if (!listing || !MayEnter(listing->Device())) return false;
    Level level(std::move(dir), std::move(entryPath), entryAttributes, std::move(listing));
    if (levels_.size() >= OpenLevelLimit) level.ReadWhole();
    levels_.push_back(std::move(level));
    return true;
  } catch (...) {
    // Out of memory for a huge listing, say: this folder is not walked, the rest is.
    return false;
  }
}

bool Walker::MayEnter(std::uint64_t device) {
  if (levels_.empty()) return !mounts_.IsPseudo(device);
  // Only a change of device is a mount to look at; the check stays off the per-folder path.
  if (device == levels_.back().Device()) return true;
  return stay_ == StayOnFileSystem::No && !mounts_.IsPseudo(device);
}

// The deepest level is done: its listing is closed, then its own entry examined.
void Walker::EndLevel() {
  const std::string entryPath = levels_.back().EntryPath();
  const AttributeWord entryAttributes = levels_.back().EntryAttributes();
  levels_.pop_back();
  if (!entryPath.empty()) Examine(entryPath, entryAttributes);
}

void Walker::Examine(const std::string& path, AttributeWord attributes) {
  if (attributes & ~EntryAttributeMask) return;
  try {
    host_.ShowScanning(path);
    Treat(path);
  } catch (...) {
    // Whatever befalls one entry (a failed read, a failing display) ends only its treatment.
  }
}

void Walker::Treat(const std::string& path) {
  if (!IsInfected(path)) return;
  ++state_.InfectedCount;
  bool cleaned = false;
  if (host_.RepairWanted()) {
    cleaned = CleanFile(host_, path);
    ++(cleaned ? state_.CleanedCount : state_.FailedCount);
  }
  host_.ReportResult(path, cleaned, state_.InfectedCount, state_.CleanedCount, state_.FailedCount);
}

}  // namespace

void ScanFolder(ScanHost& host, const std::string& folder, StayOnFileSystem stay) {
  try {
    Walker(host, stay).Walk(folder);
  } catch (...) {
    // Only memory can fail outside an entry's treatment; the walk ends, the caller goes on.
  }
}

}  // namespace pagescour
