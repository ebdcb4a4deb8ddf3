#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/cli/Records.h"
#include "engine/text/PathText.h"

namespace pagescour::cli {

// JSON Lines for scripts: one object per file, then one summary object, on stdout alone.
//   {"path": ..., "outcome": ..., "codes": [1, 2], "removed": [[offset, length], ...],
//    "backup": PATH-or-null, "error": TEXT-or-null}
//   {"summary": {"infected": I, "cleaned": C, "failed": F}}
// (a restore: outcome "restored", "restore_failed" or "restorable", and
//   {"summary": {"restored": R, "failed": F}})
// A path is a JSON string when its bytes, taken to UTF-8, are valid UTF-8; otherwise
// "path_base64" (and "backup_base64") holds its raw bytes instead. Our own writer: the
// records are a handful of strings and numbers in a fixed order, and the Windows build
// needs no library it would have to be pointed at.
class JsonRecords final : public RecordWriter {
 public:
  // A text of the system's 8-bit encoding in UTF-8; none when it cannot be converted.
  using ToUtf8 = std::optional<std::string> (*)(std::string_view text);
  // The time a record is written, as its "time" member gives it; none: records have none.
  using Clock = std::string (*)();
  explicit JsonRecords(ToUtf8 toUtf8, Clock clock = nullptr) : toUtf8_(toUtf8), clock_(clock) {}

  std::string Record(std::string_view path, Outcome outcome) const override;
  std::string Record(const FileRecord& record) const override;
  bool CountsOnStdout() const override { return true; }
  std::string Counts(std::int32_t infected, std::int32_t cleaned, std::int32_t failed,
                     std::int32_t unbacked = 0) const override;
  std::string RestoreCounts(std::int32_t restored, std::int32_t failed) const override;

 private:
  // "key": "text" for a text that is (or converts to) valid UTF-8, else "key_base64": "...".
  std::string PathMember(std::string_view key, std::string_view path) const;
  std::string TextOrNull(std::string_view text) const;

  const ToUtf8 toUtf8_;
  const Clock clock_;
};

// The time now in UTC, as RFC 3339 writes it to the millisecond: "2026-12-16T09:41:07.250Z".
std::string UtcTimeNow();

// The word an outcome has in JSON records.
std::string_view JsonOutcome(Outcome outcome);

// The text as a JSON string, quotes included; it must be valid UTF-8.
std::string JsonString(std::string_view text);

}  // namespace pagescour::cli
