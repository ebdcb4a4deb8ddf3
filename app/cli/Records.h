#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PageOutcome.h"
#include "engine/Removal.h"
#include "engine/text/PathText.h"

namespace pagescour::cli {

// What became of one page, as its record tells it.
using Outcome = Treatment;

// Everything a record may tell of one file; each format tells what it can.
struct FileRecord {
  std::string path;
  Outcome outcome = Outcome::Found;
  std::vector<std::size_t> codes;  // the numbers (from 1) of the codes the file held
  // What the repair removed, or would remove in a dry run; offsets in the file as it was read.
  std::vector<ByteRange> removed;
  std::string backup;       // the backup copy's path; empty when there is none
  std::string error;        // why the file could not be treated; empty when it could
  std::string backupError;  // why the backup that was asked for could not be made, or empty
};

// Everything a record tells of the page's outcome: the codes numbered from 1, the reasons in
// the words the notices give them.
FileRecord RecordOf(const PageOutcome& outcome);

// How result records and the counts reach the reader: one class per format.
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // The bytes of one infected file's record.
  virtual std::string Record(std::string_view path, Outcome outcome) const = 0;
  // The same, from everything known of the file; the formats that tell only the path and
  // the outcome need not override it.
  virtual std::string Record(const FileRecord& record) const {
    return Record(record.path, record.outcome);
  }
  // Whether the counts line follows the records on stdout, or goes to stderr so that stdout
  // holds records alone.
  virtual bool CountsOnStdout() const = 0;
  // The counts line, its line end included; unbacked: the pages cleaned without the backup
  // that was asked for, told only when there are any.
  virtual std::string Counts(std::int32_t infected, std::int32_t cleaned, std::int32_t failed,
                             std::int32_t unbacked = 0) const;
  // The counts line of a restore, its line end included.
  virtual std::string RestoreCounts(std::int32_t restored, std::int32_t failed) const;
};

// "PATH<TAB>outcome<LF>", the path escaped (see EscapedPath): one line per file.
class LineRecords final : public RecordWriter {
 public:
  explicit LineRecords(Backslash backslash) : backslash_(backslash) {}
  std::string Record(std::string_view path, Outcome outcome) const override;
  bool CountsOnStdout() const override { return true; }

 private:
  const Backslash backslash_;
};

// "PATH<NUL>outcome<NUL>" with the path's bytes exactly as they are, for scripts.
class NullRecords final : public RecordWriter {
 public:
  std::string Record(std::string_view path, Outcome outcome) const override;
  bool CountsOnStdout() const override { return false; }
};

}  // namespace pagescour::cli
