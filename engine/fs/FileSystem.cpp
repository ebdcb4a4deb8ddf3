#include "engine/fs/FileSystem.h"

#include <atomic>

namespace pagescour::fs {
namespace {

std::atomic<FileSystem*> replacement{nullptr};

}  // namespace

FileSystem& CurrentFileSystem() {
  FileSystem* current = replacement.load(std::memory_order_acquire);
  return current != nullptr ? *current : SystemFileSystem();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fileSystem)
    : previous_(replacement.exchange(&fileSystem, std::memory_order_acq_rel)) {}

ScopedFileSystem::~ScopedFileSystem() { replacement.store(previous_, std::memory_order_release); }

}  // namespace pagescour::fs
