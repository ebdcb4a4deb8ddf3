#include "app/cli/Notices.h"

#include "app/cli/Records.h"
#include "app/cli/System.h"
#include "texts/Reasons.h"

namespace pagescour::cli {

using texts::ReasonText;
using texts::WhatText;

std::string NoticeText(ScanEvent event, std::string_view path, fs::ErrorNumber error) {
  const std::string reason = ReasonText(event, error);
  return std::string(WhatText(event)) + "：" + EscapedPath(path, PathBackslash()) + "：" + reason;
}

bool LeavesScanIncomplete(ScanEvent event) {
  switch (event) {
    case ScanEvent::FolderNotListed:
    case ScanEvent::SubfolderNotEntered:
    case ScanEvent::ListingCut:
    case ScanEvent::PseudoFileSystem:
    case ScanEvent::PageNotRead:
    case ScanEvent::NameUnreachable:
    case ScanEvent::BackupFolderRefused:
    case ScanEvent::BackupFolderNotRead:
      return true;
    default:
      return false;
  }
}

}  // namespace pagescour::cli
