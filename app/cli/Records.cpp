/*
 * Turns a page's outcome into plain record fields, and those into the bytes of one result record.
 * RecordOf fills a FileRecord; by default the base class passes its path and outcome to the
 * format's own Record. Strings are returned, not written, and both counts lines serve formats that
 * don't override them.
 */
#include "app/cli/Records.h"

#include "app/cli/Notices.h"
#include "texts/ResultTexts.h"

namespace pagescour::cli {

std::string RecordWriter::Counts(std::int32_t infected, std::int32_t cleaned, std::int32_t failed,
                                 std::int32_t unbacked) const {
  std::string line = texts::Counts(infected, cleaned, failed);
  if (unbacked > 0) line += " 未备份：" + std::to_string(unbacked);
  return line + "\n";
}

std::string RecordWriter::RestoreCounts(std::int32_t restored, std::int32_t failed) const {
  return texts::RestoreCounts(restored, failed) + "\n";
}

std::string LineRecords::Record(std::string_view path, Outcome outcome) const {
  std::string record = EscapedPath(path, backslash_);
  record += '\t';
  record.append(texts::TreatmentText(outcome));
  record += '\n';
  return record;
}

std::string NullRecords::Record(std::string_view path, Outcome outcome) const {
  std::string record(path);
  // Appended as a char: the literal "\0" would read as an empty C string and add no separator.
  record += '\0';
  record.append(texts::TreatmentText(outcome));
  record += '\0';
  return record;
}

FileRecord RecordOf(const PageOutcome& outcome) {
  FileRecord record;
  record.path = outcome.path;
  record.outcome = outcome.treatment;
  record.backup = outcome.backup;
  if (outcome.backupError) record.backupError = SystemReason(*outcome.backupError);
  // The reason stands only where the treatment failed; nothing was removed there.
  if (outcome.Failed()) {
    // A failure without a recorded problem still gets a reason, from a default PageProblem.
    const PageProblem problem = outcome.failure.value_or(PageProblem{});
    record.error = ReasonText(problem.event, problem.error);
  }
  if (outcome.findings) {
    // Index 0 becomes code 1.
    for (const std::size_t code : outcome.findings->codes) record.codes.push_back(code + 1);
    if (outcome.treatment != Treatment::NotCleaned) record.removed = outcome.findings->removed;
  }
  return record;
}

}  // namespace pagescour::cli
