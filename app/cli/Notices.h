#pragma once

#include <string>
#include <string_view>

#include "engine/ScanEvent.h"
#include "texts/Reasons.h"

namespace pagescour::cli {

using texts::SystemReason;

// Why, in a notice of the event: the words every display gives (texts::ReasonText), and for a
// watch limit this system's figure and how to raise it.
std::string ReasonText(ScanEvent event, fs::ErrorNumber error);

// The line (without "pagescour-cli: " and the line end) that tells the user of a scan event:
// "<what>：<path>：<reason>", the path escaped as records escape it, the reason the system's
// words for error or, where no system call failed, the scanner's own.
std::string NoticeText(ScanEvent event, std::string_view path, fs::ErrorNumber error);

}  // namespace pagescour::cli
