/*
 * Chooses the file system scans are given, and tests entries and folders reached through one. A
 * single atomic pointer overrides the system's backend for the whole process. Scoped guards swap
 * it and restore what they found, so nested guards must end in reverse order.
 */
#include "engine/fs/FileSystem.h"

#include <atomic>

namespace pagescour::fs {
namespace {

// Null selects the system's backend. Not owned: the object must outlive its guard.
std::atomic<FileSystem*> replacement{nullptr};

}  // namespace

Opened<ReadableFile> OpenRegularFile(Folder& folder, const std::string& name) {
  Opened<ReadableFile> file = folder.OpenForReading(name);
  if (!file) return file;
  const FileInfo* info = file->Info();
  if (info == nullptr) return Opened<ReadableFile>::Failed(file->InfoFailure());
  if (!info->IsRegularFile()) return Opened<ReadableFile>::Failed(0);
  return file;
}

FileSystem& CurrentFileSystem() {
  FileSystem* current = replacement.load(std::memory_order_acquire);
  return current != nullptr ? *current : SystemFileSystem();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fileSystem)
    : previous_(replacement.exchange(&fileSystem, std::memory_order_acq_rel)) {}

ScopedFileSystem::~ScopedFileSystem() { replacement.store(previous_, std::memory_order_release); }

bool IsWholeFileSystem(FileSystem& fileSystem, const std::string& folder) {
  const char* root = fileSystem.Rules().SingleRoot();
  if (root == nullptr || folder.empty()) return false;
  const Opened<Folder> chosen = fileSystem.OpenFolder(folder);
  const Opened<Folder> top = fileSystem.OpenFolder(root);
  if (!chosen || !top) return false;
  const std::optional<FileInfo> chosenInfo = chosen->Info();
  const std::optional<FileInfo> topInfo = top->Info();
  // Size and modification time are left out: an entry added to the root between the two queries
  // could make one folder look like two.
  return chosenInfo && topInfo && chosenInfo->identity.device == topInfo->identity.device &&
         chosenInfo->identity.inode == topInfo->identity.inode;
}

}  // namespace pagescour::fs
