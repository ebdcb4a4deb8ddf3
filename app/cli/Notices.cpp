#include "app/cli/Notices.h"

#include "app/cli/Records.h"
#include "app/cli/System.h"
#include "texts/Reasons.h"

namespace pagescour::cli {

using texts::WhatText;

std::string ReasonText(ScanEvent event, fs::ErrorNumber error) {
  // The limit is this system's, read when it is told, with the way to raise it.
  if (event == ScanEvent::WatchLimitReached) return WatchLimitText();
  return texts::ReasonText(event, error);
}

std::string NoticeText(ScanEvent event, std::string_view path, fs::ErrorNumber error) {
  const std::string reason = ReasonText(event, error);
  return std::string(WhatText(event)) + "：" + EscapedPath(path, PathBackslash()) + "：" + reason;
}

}  // namespace pagescour::cli
