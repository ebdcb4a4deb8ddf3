// What a file carries beside its content and mode on Linux: extended attributes, the POSIX ACL
// among them, and inode flags, read from one open file and given to another.
#pragma once

#include "engine/fs/FileSystem.h"

namespace pagescour::fs {

// The extended attributes of the open file, with their values, and its inode flags; false
// when they cannot be read. A file system that keeps none gives none.
bool ReadAttributes(int fd, ExtendedAttributes& attributes);

// Gives the open file fd, a copy this process made, the original's owner (when kept), mode,
// extended attributes and the inode flags a copy may carry. Ownership::Keep fails unless every
// extended attribute is given and none of the copy's own is left that the original lacks;
// Ownership::Mine gives what the copy's owner may, as FileSystem.h says. Inode flags are kept
// where the system lets them be and never fail either.
bool KeepAttributes(int fd, const FileInfo& original, const ExtendedAttributes& attributes,
                    Ownership ownership);

// Whether the open folder keeps every name given in it (append-only or immutable), so that a
// name meant to pass would stay.
bool KeepsEveryName(int folder);

}  // namespace pagescour::fs
