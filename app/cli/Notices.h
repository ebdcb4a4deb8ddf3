#pragma once

#include <string>
#include <string_view>

#include "engine/ScanEvent.h"
#include "texts/Reasons.h"

namespace pagescour::cli {

using texts::ReasonText;
using texts::SystemReason;

// The line (without "pagescour-cli: " and the line end) that tells the user of a scan event:
// "<what>：<path>：<reason>", the path escaped as records escape it, the reason the system's
// words for error or, where no system call failed, the scanner's own.
std::string NoticeText(ScanEvent event, std::string_view path, fs::ErrorNumber error);

// Whether the event leaves part of the tree unexamined, so the scan is incomplete.
bool LeavesScanIncomplete(ScanEvent event);

}  // namespace pagescour::cli
