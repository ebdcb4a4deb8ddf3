#pragma once

#include <string>
#include <string_view>

#include "engine/ScanEvent.h"

namespace pagescour::cli {

// The system's words for the error, in the user's language where the system has them; a
// number or "unknown" where it has none.
std::string SystemReason(fs::ErrorNumber error);

// Why, in a notice of the event: the scanner's own words where no system call failed, else the
// system's (SystemReason).
std::string ReasonText(ScanEvent event, fs::ErrorNumber error);

// The line (without "pagescour-cli: " and the line end) that tells the user of a scan event:
// "<what>：<path>：<reason>", the path escaped as records escape it, the reason the system's
// words for error or, where no system call failed, the scanner's own.
std::string NoticeText(ScanEvent event, std::string_view path, fs::ErrorNumber error);

// Whether the event leaves part of the tree unexamined, so the scan is incomplete.
bool LeavesScanIncomplete(ScanEvent event);

}  // namespace pagescour::cli
