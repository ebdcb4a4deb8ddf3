#pragma once

#include <string>

#include "engine/ScanEvent.h"

// Why a page or a folder was not treated, in the words every display of a scan uses: the
// command-line scanner's notices and records, and the window's rows.
namespace pagescour::texts {

// What happened, in the words a notice of the event begins with.
const char* WhatText(ScanEvent event);

// The system's words for the error, in the user's language where the system has them; a
// number or "unknown" where it has none.
std::string SystemReason(fs::ErrorNumber error);

// Why, in a notice of the event: the scanner's own words where no system call failed, else the
// system's (SystemReason).
std::string ReasonText(ScanEvent event, fs::ErrorNumber error);

}  // namespace pagescour::texts
