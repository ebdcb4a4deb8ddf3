#include "engine/fs/FileSystem.h"

#include <atomic>

namespace pagescour::fs {
namespace {

std::atomic<FileSystem*> replacement{nullptr};

}  // namespace

std::unique_ptr<ReadableFile> OpenRegularFile(Folder& folder, const std::string& name) {
  std::unique_ptr<ReadableFile> file = folder.OpenForReading(name);
  if (!file) return nullptr;
  const FileInfo* info = file->Info();
  if (info == nullptr) return nullptr;
  if (!info->IsRegularFile()) {
    ClearSystemError();
    return nullptr;
  }
  return file;
}

FileSystem& CurrentFileSystem() {
  FileSystem* current = replacement.load(std::memory_order_acquire);
  return current != nullptr ? *current : SystemFileSystem();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fileSystem)
    : previous_(replacement.exchange(&fileSystem, std::memory_order_acq_rel)) {}

ScopedFileSystem::~ScopedFileSystem() { replacement.store(previous_, std::memory_order_release); }

}  // namespace pagescour::fs
