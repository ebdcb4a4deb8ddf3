// Security descriptors through GetKernelObjectSecurity and SetKernelObjectSecurity, which take
// a descriptor as it is stored: SetSecurityInfo would recompute the inherited ACEs from the
// folder the copy is written in, which is not the page's. Streams through
// GetFileInformationByHandleEx and their "file:name:$DATA" paths.
#include "engine/fs/win32/Carried.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/fs/win32/Handles.h"
#include "engine/fs/win32/SystemPaths.h"

namespace pagescour::fs::win32 {
namespace {

constexpr SECURITY_INFORMATION KeptSecurity =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
    LABEL_SECURITY_INFORMATION;

SECURITY_INFORMATION SecurityToKeep() {
  return KeptSecurity | (MaySeeSacl() ? SACL_SECURITY_INFORMATION : 0);
}

bool ReadSecurity(HANDLE file, std::string& descriptor) {
  DWORD needed = 0;
  ::GetKernelObjectSecurity(file, SecurityToKeep(), nullptr, 0, &needed);
  if (needed == 0) return false;
  descriptor.assign(needed, '\0');
  return ::GetKernelObjectSecurity(file, SecurityToKeep(), descriptor.data(), needed, &needed) !=
         FALSE;
}

// The named streams the file has, as "name:$DATA" with the leading colon; the unnamed one
// ("::$DATA") is the content itself. A volume that keeps no streams (FAT, Wine's folders) says so
// in its flags and has none to list.
bool ListStreams(HANDLE file, std::vector<std::wstring>& names) {
  DWORD flags = 0;
  if (!::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    return false;
  }
  if ((flags & FILE_NAMED_STREAMS) == 0) return true;
  std::vector<char> buffer(64 * 1024);
  while (!::GetFileInformationByHandleEx(file, FileStreamInfo, buffer.data(),
                                         static_cast<DWORD>(buffer.size()))) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return true;  // no stream at all (a folder, say)
    if (error != ERROR_MORE_DATA || buffer.size() >= (std::size_t{64} << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
  for (std::size_t at = 0;;) {
    const auto* entry = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data() + at);
    std::wstring name(entry->StreamName, entry->StreamNameLength / sizeof(WCHAR));
    if (name != L"::$DATA") names.push_back(std::move(name));
    if (entry->NextEntryOffset == 0) return true;
    at += entry->NextEntryOffset;
  }
}

bool ReadStream(const std::wstring& path, std::string& content) {
  const FileHandle stream(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!stream.Valid()) return false;
  char buffer[65536];
  DWORD got = 0;
  content.clear();
  while (::ReadFile(stream.Get(), buffer, sizeof buffer, &got, nullptr)) {
    if (got == 0) return true;
    content.append(buffer, got);
  }
  return false;
}

bool WriteStream(const std::wstring& path, const std::string& content) {
  const FileHandle stream(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  if (!stream.Valid()) return false;
  for (std::size_t done = 0; done < content.size();) {
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(stream.Get(), content.data() + done, wanted, &written, nullptr) ||
        written != wanted) {
      return false;
    }
    done += written;
  }
  return ::FlushFileBuffers(stream.Get()) != FALSE;
}

Result SetSecurity(HANDLE file, const std::string& descriptor) {
  auto* given = const_cast<char*>(descriptor.data());
  if (descriptor.size() < sizeof(SECURITY_DESCRIPTOR_RELATIVE) ||
      !::IsValidSecurityDescriptor(given)) {
    return Result::Failed(ERROR_INVALID_SECURITY_DESCR);
  }
  // The protection of the DACL and SACL travels in the descriptor's control word, which a
  // raw set keeps with them.
  SECURITY_INFORMATION parts = KeptSecurity;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL sacl = nullptr;
  if (::GetSecurityDescriptorSacl(given, &present, &sacl, &defaulted) && present) {
    parts |= SACL_SECURITY_INFORMATION;
  }
  return Result::Of(::SetKernelObjectSecurity(file, parts, given) != FALSE);
}

}  // namespace

Result ReadCarried(HANDLE file, const std::wstring& path, ExtendedAttributes& carried) {
  carried = ExtendedAttributes{};
  std::string descriptor;
  if (!ReadSecurity(file, descriptor)) return Result::FailedNow();
  carried.values.emplace_back(SecurityValue, std::move(descriptor));
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    return Result::FailedNow();
  }
  std::string creation(sizeof basic.CreationTime, '\0');
  std::memcpy(creation.data(), &basic.CreationTime, creation.size());
  carried.values.emplace_back(CreationTimeValue, std::move(creation));
  std::vector<std::wstring> streams;
  if (!ListStreams(file, streams)) return Result::FailedNow();
  for (const std::wstring& stream : streams) {
    std::string content;
    if (!ReadStream(path + stream, content)) return Result::FailedNow();
    carried.values.emplace_back(Utf8(stream), std::move(content));
  }
  return Result::Done();
}

Result ApplyCarried(HANDLE file, const std::wstring& path, const ExtendedAttributes& carried,
                    Ownership ownership, FILETIME& creation, bool& hasCreation) {
  for (const auto& [name, value] : carried.values) {
    if (name == SecurityValue) {
      continue;
    } else if (name == CreationTimeValue && value.size() == sizeof creation) {
      std::memcpy(&creation, value.data(), sizeof creation);
      hasCreation = true;
    } else if (IsStreamValue(name)) {
      const std::optional<std::wstring> stream = Wide(name);
      if (!stream) return Result::Failed(ERROR_INVALID_NAME);
      if (!WriteStream(path + *stream, value)) return Result::FailedNow();
    } else {
      return Result::Failed(ERROR_NOT_SUPPORTED);
    }
  }
  if (ownership == Ownership::Mine) return Result::Done();
  // Every descriptor given is set, so that one that cannot be fails the copy.
  for (const auto& [name, value] : carried.values) {
    if (name != SecurityValue) continue;
    if (const Result set = SetSecurity(file, value); !set) return set;
  }
  return Result::Done();
}

}  // namespace pagescour::fs::win32
