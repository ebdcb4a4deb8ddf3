// The open files of the win32 backend. Paths are the system's "\\?\" ones (SystemPaths.h).
#pragma once

#include <memory>
#include <string>

#include "engine/fs/FileSystem.h"

namespace pagescour::fs::win32 {

// Opens an existing regular file for reading, sharing reading and writing; a failure for a
// missing, locked or folder path and for anything that is not a file on a disk.
Opened<ReadableFile> OpenFileForReading(const std::wstring& path);

// Creates a file that must not exist yet (CREATE_NEW), unshared, for writing; it may be given
// another's security descriptor (KeepAttributesOf).
Opened<WritableFile> CreateNewFile(const std::wstring& path);

}  // namespace pagescour::fs::win32
