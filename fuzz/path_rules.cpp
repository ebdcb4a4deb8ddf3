// The extension and folder-part rules of both systems against references written the long
// way: the Windows one splits the path into characters first (a lead byte takes the next
// byte with it), then looks for the last separator or dot among single-byte characters.

#include <algorithm>
#include <array>
#include <vector>

#include "engine/Infection.h"
#include "engine/fs/PathRules.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace pagescour;

// Offsets of the single-byte characters of a code page 936 path.
std::vector<std::size_t> SingleByteCharacters(std::string_view path) {
  std::vector<std::size_t> singles;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (fs::WindowsPathRules::IsCodePage936LeadByte(byte) && i + 1 < path.size()) {
      ++i;  // the trail byte is part of this character
    } else {
      singles.push_back(i);
    }
  }
  return singles;
}

std::size_t LastOf(std::string_view path, const std::vector<std::size_t>& at,
                   std::string_view markers) {
  for (auto i = at.rbegin(); i != at.rend(); ++i) {
    if (markers.find(path[*i]) != std::string_view::npos) return *i;
  }
  return std::string_view::npos;
}

std::string_view ExtensionFrom(std::string_view path, std::size_t last) {
  return last == std::string_view::npos || path[last] != '.' ? std::string_view()
                                                             : path.substr(last);
}

bool InTable(std::string_view extension) {
  static const std::array<std::string_view, 12> pages = {".asp",  ".htm",  ".html",  ".vbs",
                                                         ".js",   ".mspx", ".mhtml", ".php",
                                                         ".aspx", ".cgi",  ".jsp",   ".shtml"};
  const std::string lower = fs::AsciiLower(extension);
  return std::find(pages.begin(), pages.end(), lower) != pages.end();
}

void CheckWindows(std::string_view path) {
  static const fs::WindowsPathRules rules;
  const std::vector<std::size_t> singles = SingleByteCharacters(path);
  const std::size_t separator = LastOf(path, singles, "\\:");
  const std::size_t folder = separator == std::string_view::npos ? 0 : separator + 1;
  FUZZ_CHECK(rules.FolderPartLength(path) == folder);
  const std::string_view extension = ExtensionFrom(path, LastOf(path, singles, "\\:."));
  FUZZ_CHECK(rules.Extension(path) == extension);
  FUZZ_CHECK(IsWebPageFile(rules, path) == InTable(extension));

  // A path ending in a lone lead byte would swallow the added backslash as its trail byte;
  // the system never names a file so, since its names are whole characters.
  const bool endsInLoneLeadByte =
      !singles.empty() && singles.back() == path.size() - 1 &&
      fs::WindowsPathRules::IsCodePage936LeadByte(static_cast<unsigned char>(path.back()));
  if (endsInLoneLeadByte) return;
  const std::string withSeparator = rules.WithTrailingSeparator(path);
  FUZZ_CHECK(std::string_view(withSeparator).starts_with(path));
  FUZZ_CHECK(rules.FolderPartLength(withSeparator) == withSeparator.size());
  // Nothing is added to a path that already ends in a real backslash.
  if (!path.empty() && folder == path.size() && path.back() == '\\') {
    FUZZ_CHECK(withSeparator == path);
  }
}

void CheckPosix(std::string_view path) {
  static const fs::PosixPathRules rules;
  const std::size_t slash = path.rfind('/');
  FUZZ_CHECK(rules.FolderPartLength(path) == (slash == std::string_view::npos ? 0 : slash + 1));
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '.' || path[i] == '/') last = i;
  }
  const std::string_view extension = ExtensionFrom(path, last);
  FUZZ_CHECK(rules.Extension(path) == extension);
  FUZZ_CHECK(IsWebPageFile(rules, path) == InTable(extension));
  const std::string withSeparator = rules.WithTrailingSeparator(path);
  FUZZ_CHECK(withSeparator == (path.ends_with('/') ? std::string(path) : std::string(path) + "/"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  CheckWindows(path);
  CheckPosix(path);
  return 0;
}
