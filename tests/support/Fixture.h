#pragma once

// Small helpers for tests that work on real files, on every system: one fresh folder per test,
// and one-line writers and readers. Paths are the system's own, its separator included.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace pagescour::testing {

// A fresh folder under the system's temporary folder, or under a given one, removed with
// everything in it.
class TempFolder {
 public:
  TempFolder() : TempFolder(std::filesystem::temp_directory_path().string()) {}
  explicit TempFolder(const std::string& parent) {
    static std::atomic<unsigned> counter{0};
    const auto seed = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0;; ++attempt) {
      const std::string name = "pagescour-test-" + std::to_string(seed % 1'000'000'007) + "-" +
                               std::to_string(counter++);
      std::error_code error;
      const std::filesystem::path path = std::filesystem::path(parent) / name;
      if (std::filesystem::create_directory(path, error)) {
        path_ = path.string();
        return;
      }
      if (attempt == 1000) std::abort();
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    // Read-only folders and files are made removable before the removal.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (!it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of a name relative to the folder; "/" in it stands for the system's separator.
  // Joined as bytes: on POSIX a name need be no text at all.
  std::string operator/(const std::string& relative) const {
    constexpr auto separator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::string path = path_ + separator + relative;
    for (char& byte : path) {
      if (byte == '/') byte = separator;
    }
    return path;
  }

 private:
  std::string path_;
};

// A path of the engine's as std::filesystem takes it: its bytes on POSIX; on Windows UTF-8, as
// the engine holds paths there (a plain string would be read in the C library's code page).
inline std::filesystem::path FileSystemPath(const std::string& path) {
  if constexpr (std::filesystem::path::preferred_separator == '\\') {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
  } else {
    return std::filesystem::path(path);
  }
}

// The engine's spelling of a name std::filesystem gives.
inline std::string EngineName(const std::filesystem::path& name) {
  if constexpr (std::filesystem::path::preferred_separator == '\\') {
    const std::u8string text = name.u8string();
    return std::string(text.begin(), text.end());
  } else {
    return name.string();
  }
}

// Writes content to path, creating the missing folders above it; false when it cannot.
inline bool WriteFile(const std::string& path, const std::string& content) {
  auto write = [&] {
    std::ofstream out(FileSystemPath(path), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    return !out.fail();
  };
  if (write()) return true;
  std::error_code ignored;
  std::filesystem::create_directories(FileSystemPath(path).parent_path(), ignored);
  return write();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(FileSystemPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in one folder, without . and .., as the engine spells them.
inline std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(FileSystemPath(folder), ignored)) {
    names.insert(EngineName(entry.path().filename()));
  }
  return names;
}

}  // namespace pagescour::testing
