// The open files of the win32 backend.
#pragma once

#include <memory>
#include <string>

#include "engine/fs/FileSystem.h"

namespace pagescour::fs::win32 {

// Opens an existing regular file for reading, sharing reading and writing; null for a
// missing, locked or folder path and for anything that is not a file on a disk.
std::unique_ptr<ReadableFile> OpenFileForReading(const std::string& path);

// Creates a file that must not exist yet (CREATE_NEW), unshared, for writing.
std::unique_ptr<WritableFile> CreateNewFile(const std::string& path);

}  // namespace pagescour::fs::win32
