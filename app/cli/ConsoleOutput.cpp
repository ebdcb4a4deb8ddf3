/*
 * Writes what the display thread is told, keeping a single progress line on stderr apart from
 * lasting output. Records pass through WriteOut and messages through Message, and both clear that
 * line first. Treated stores the latest tallies, which the next Progress shows.
 */
#include "app/cli/ConsoleOutput.h"

#include "app/cli/Notices.h"
#include "app/cli/System.h"
#include "texts/ResultTexts.h"

namespace pagescour::cli {

void ConsoleOutput::Treated(const PageOutcome& outcome, const Tally& counts) {
  for (const PageNotice& notice : outcome.notices) Notice(notice);
  infected_ = counts.infected;
  cleaned_ = counts.cleaned;
  failedCount_ = counts.failed;
  WriteOut(records_.Record(RecordOf(outcome)));
}

void ConsoleOutput::Progress(std::uint64_t examined, const std::string& path) {
  if (!showProgress_) return;
  std::string line = "已检查 " + std::to_string(examined) + "  " +
                     texts::Counts(infected_, cleaned_, failedCount_) + "  ";
  // On 80 columns 79 are usable: if the counts take 40, the path's tail gets at most 39.
  const std::size_t columns = TerminalColumns() - 1;  // the last column would wrap
  const std::size_t used = Columns(line);
  // Escaped: a name holding a newline or an escape sequence must not move the cursor.
  if (used < columns) line += Tail(EscapedPath(path, PathBackslash()), columns - used);
  WriteText(Stream::Err, ClearLine() + line);
  progressShown_ = true;
}

void ConsoleOutput::Counts(std::int32_t infected, std::int32_t cleaned, std::int32_t failed) {
  if (records_.CountsOnStdout()) {
    return WriteOut(records_.Counts(infected, cleaned, failed, unbacked_));
  }
  ClearProgress();
  // The qualified name bypasses virtual dispatch, so stderr gets the base class's wording whatever
  // the record format.
  WriteText(Stream::Err, records_.RecordWriter::Counts(infected, cleaned, failed, unbacked_));
}

void ConsoleOutput::RestoreCounts(std::int32_t restored, std::int32_t failed) {
  const std::string counts = records_.RestoreCounts(restored, failed);
  if (records_.CountsOnStdout()) return WriteOut(counts);
  ClearProgress();
  WriteText(Stream::Err, counts);
}

void ConsoleOutput::Message(std::string_view text) {
  ClearProgress();
  WriteText(Stream::Err, "pagescour-cli: " + std::string(text) + "\n");
}

void ConsoleOutput::Notice(const PageNotice& notice) {
  // Never reset: one such notice makes the scan's exit status 1 even when no repair failed.
  if (LeavesScanIncomplete(notice.event)) incomplete_ = true;
  if (notice.event == ScanEvent::BackupFailed) ++unbacked_;
  Message(NoticeText(notice.event, notice.path, notice.error));
}

void ConsoleOutput::ClearProgress() {
  if (!progressShown_) return;
  WriteText(Stream::Err, ClearLine());
  progressShown_ = false;
}

void ConsoleOutput::WriteOut(const std::string& line) {
  ClearProgress();
  if (failed_) return;
  // Each line goes out at once: whoever reads the pipe sees results as they come.
  if (!WriteText(Stream::Out, line)) {
    // Latched at the first failure: later records are dropped, while messages still go to stderr.
    failed_ = true;
    scanActive_ = false;
  }
}

}  // namespace pagescour::cli
