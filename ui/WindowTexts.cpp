/*
 * Spells a duration for the status texts, rounding before it splits the time into units.
 */
#include "ui/WindowTexts.h"

#include <cstdio>

namespace pagescour::ui::texts {

std::string Duration(std::chrono::milliseconds elapsed) {
  const long long total = elapsed.count() < 0 ? 0 : elapsed.count();
  if (total < 60'000) {
    // Tenths, rounded to the nearest: 3249 ms is 3.2 s, 3250 ms 3.3 s.
    const long long tenths = (total + 50) / 100;
    // 59,950 ms rounds to 600 tenths, so it goes on below and reads 1 minute 0 seconds, not 60.0.
    if (tenths < 600) {
      return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " 秒";
    }
  }
  const long long seconds = (total + 500) / 1000;
  std::string text;
  if (seconds >= 3600) text += std::to_string(seconds / 3600) + " 小时 ";
  return text + std::to_string(seconds / 60 % 60) + " 分 " + std::to_string(seconds % 60) + " 秒";
}

}  // namespace pagescour::ui::texts
