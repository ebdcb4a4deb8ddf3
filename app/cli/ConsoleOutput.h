#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/cli/Records.h"
#include "engine/PageOutcome.h"

namespace pagescour::cli {

// Everything the scanner writes, from the display thread only: result records and, in line
// format, the counts on stdout; the progress line and messages on stderr (and there the
// counts too when records are NUL-terminated, so stdout holds records alone). A progress line is
// cleared before anything else is written, so the two never mix on a terminal.
class ConsoleOutput {
 public:
  // A failed write to stdout clears scanActive: there is no point treating files whose
  // outcome can no longer be told.
  ConsoleOutput(bool showProgress, const RecordWriter& records, std::atomic<bool>& scanActive)
      : showProgress_(showProgress), records_(records), scanActive_(scanActive) {}

  // One page's notices, each on its line, then its record; the counts are those after it.
  void Treated(const PageOutcome& outcome, const Tally& counts);
  void Progress(std::uint64_t examined, const std::string& path);
  // The last line of stdout, or of stderr for NUL-terminated records.
  void Counts(std::int32_t infected, std::int32_t cleaned, std::int32_t failed);
  // The same for a restore.
  void RestoreCounts(std::int32_t restored, std::int32_t failed);
  void Message(std::string_view text);
  // One line on stderr for a scan event, whatever -q says.
  void Notice(const PageNotice& notice);

  // Whether a progress line is shown at all.
  bool ShowsProgress() const { return showProgress_; }
  // Whether some line could not be written to stdout.
  bool Failed() const { return failed_; }
  // Whether a notice told of a folder or page that could not be read.
  bool Incomplete() const { return incomplete_; }

 private:
  void ClearProgress();
  void WriteOut(const std::string& line);

  const bool showProgress_;
  const RecordWriter& records_;
  std::atomic<bool>& scanActive_;
  bool progressShown_ = false;
  bool failed_ = false;
  bool incomplete_ = false;
  std::int32_t unbacked_ = 0;  // pages cleaned without the backup asked for
  std::int32_t infected_ = 0;
  std::int32_t cleaned_ = 0;
  std::int32_t failedCount_ = 0;
};

}  // namespace pagescour::cli
