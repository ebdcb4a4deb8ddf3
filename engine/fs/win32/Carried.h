// What a Windows file carries beside its content: its security descriptor, its alternate data
// streams and its creation time, read through the interface's extended attributes so that the
// repair and the tests' wrappers see them as on POSIX. Only the win32 backend includes this.
#pragma once

#include <string>

#include "engine/fs/FileSystem.h"
#include "engine/fs/win32/Privileges.h"
#include "platform/win32/WindowsHeaders.h"

namespace pagescour::fs::win32 {

// The names the carried values go by: the security descriptor, self-relative, with owner,
// group, DACL (its protection and every ACE as stored, inherited ones marked so), the
// mandatory label and, where this process may read it, the SACL; the creation time as the
// 8 bytes of its FILETIME; each alternate data stream as its name (":name:$DATA") with its
// content.
inline constexpr const char* SecurityValue = "security";
inline constexpr const char* CreationTimeValue = "creation-time";
inline bool IsStreamValue(const std::string& name) { return name.starts_with(":"); }

// What the open file carries; path is where its streams are opened by name. A failure, with the
// system's reason, when any of it cannot be read.
Result ReadCarried(HANDLE file, const std::wstring& path, ExtendedAttributes& carried);

// Gives the file just written, open with WRITE_DAC and WRITE_OWNER at path, the carried
// values: streams first, while the file still grants this process everything, the security
// descriptor last. Mine keeps only what needs no one else's leave (streams, creation time):
// the copy takes the security of the folder it is made in. creation receives the time to give
// the file at its close. A failure, with the system's reason, for anything it cannot keep (an
// owner this process may not assign, a name it does not know).
Result ApplyCarried(HANDLE file, const std::wstring& path, const ExtendedAttributes& carried,
                    Ownership ownership, FILETIME& creation, bool& hasCreation);

}  // namespace pagescour::fs::win32
