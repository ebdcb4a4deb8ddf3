#pragma once

#include <cstdint>
#include <string>

#include "engine/PageOutcome.h"

// The words a scan's outcome is told in, the same in the window and the command-line scanner.
// UTF-8 here; a build for a system whose 8-bit encoding differs compiles the files that use
// them into that encoding (GCC's -fexec-charset).
namespace pagescour::texts {

inline constexpr const char* Cleaned = "清除成功";
inline constexpr const char* NotCleaned = "清除失败";
inline constexpr const char* Found = "感染";
inline constexpr const char* Restored = "恢复成功";
inline constexpr const char* NotRestored = "恢复失败";
inline constexpr const char* Restorable = "可恢复";

// The word for what was done to a page.
inline const char* TreatmentText(Treatment treatment) {
  switch (treatment) {
    case Treatment::Cleaned:
      return Cleaned;
    case Treatment::NotCleaned:
      return NotCleaned;
    case Treatment::Restored:
      return Restored;
    case Treatment::Restorable:
      return Restorable;
    case Treatment::NotRestored:
      return NotRestored;
    case Treatment::Found:
      break;
  }
  return Found;
}

// The counts as the status bar and the scanner's last line show them.
inline std::string Counts(std::int32_t infected, std::int32_t cleaned, std::int32_t failed) {
  return "感染：" + std::to_string(infected) + " 清除：" + std::to_string(cleaned) + " 失败：" +
         std::to_string(failed);
}

// The counts of a restore, as the status bar and the scanner's last line show them.
inline std::string RestoreCounts(std::int32_t restored, std::int32_t failed) {
  return "恢复：" + std::to_string(restored) + " 失败：" + std::to_string(failed);
}

}  // namespace pagescour::texts
