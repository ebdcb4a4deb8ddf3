/*
 * Builds JSON Lines by appending text, one object and one newline per call. Both Record overloads
 * end in the FileRecord one, which writes the members in a fixed order, taking paths through
 * PathMember and reasons through TextOrNull. JsonString escapes but does not check for UTF-8, so
 * those two check before calling it. A clock, when given, adds a time to file records but not to
 * summaries.
 */
#include "app/cli/JsonRecords.h"

#include <chrono>
#include <cstdio>

namespace pagescour::cli {
namespace {

std::string Number(std::uint64_t value) { return std::to_string(value); }

}  // namespace

std::string JsonString(std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string json = "\"";
  for (const char c : text) {
    // Plain char may be signed: byte 0xE4 would then be negative, pass the test against 0x20 and
    // be escaped as a control character.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (byte < 0x20) {
          // The high half comes first: byte 0x1B appends 1 and then b after the two fixed zeros.
          // Bytes from 0x80 up take the other branch unchanged, which keeps UTF-8 sequences whole.
          json += "\\u00";
          json += Hex[byte >> 4];
          json += Hex[byte & 0x0F];
        } else {
          json += c;
        }
    }
  }
  json += '"';
  return json;
}

std::string UtcTimeNow() {
  using namespace std::chrono;
  // floor rounds toward the past even before 1970, where a cast would round toward zero and could
  // leave a negative time of day.
  const auto now = floor<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[32];
  // A four-digit year gives 24 characters, which fit with their terminator; snprintf would cut
  // anything longer than the buffer.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                int(time.minutes().count()), int(time.seconds().count()),
                int(time.subseconds().count()));
  return text;
}

std::string_view JsonOutcome(Outcome outcome) {
  switch (outcome) {
    case Outcome::Cleaned:
      return "cleaned";
    case Outcome::NotCleaned:
      return "failed";
    case Outcome::Restored:
      return "restored";
    case Outcome::NotRestored:
      return "restore_failed";
    case Outcome::Restorable:
      return "restorable";
    // Found shares the return after the switch, which also covers a value outside the enumerators.
    case Outcome::Found:
      break;
  }
  return "infected";
}

std::string JsonRecords::PathMember(std::string_view key, std::string_view path) const {
  const std::optional<std::string> text = toUtf8_(path);
  if (text && IsValidUtf8(*text)) return JsonString(key) + ": " + JsonString(*text);
  // Encodes the bytes as given, not the converted text, so a reader can recover the exact path.
  return JsonString(std::string(key) + "_base64") + ": " + JsonString(Base64(path));
}

std::string JsonRecords::TextOrNull(std::string_view text) const {
  if (text.empty()) return "null";
  const std::optional<std::string> converted = toUtf8_(text);
  // Our own messages, always valid in the system's encoding.
  return converted && IsValidUtf8(*converted) ? JsonString(*converted) : "null";
}

std::string JsonRecords::Record(std::string_view path, Outcome outcome) const {
  FileRecord record;
  record.path = path;
  record.outcome = outcome;
  return Record(record);
}

std::string JsonRecords::Record(const FileRecord& record) const {
  std::string json = "{" + PathMember("path", record.path);
  json += ", \"outcome\": " + JsonString(JsonOutcome(record.outcome));
  json += ", \"codes\": [";
  for (std::size_t i = 0; i < record.codes.size(); ++i) {
    json += (i == 0 ? "" : ", ") + Number(record.codes[i]);
  }
  json += "], \"removed\": [";
  // Ranges 10 long 5 and 40 long 2 come out as [[10, 5], [40, 2]]; with no ranges the outer
  // brackets stay empty.
  for (std::size_t i = 0; i < record.removed.size(); ++i) {
    json += (i == 0 ? "[" : ", [") + Number(record.removed[i].offset) + ", " +
            Number(record.removed[i].length) + "]";
  }
  json += "], ";
  json += record.backup.empty() ? "\"backup\": null" : PathMember("backup", record.backup);
  json += ", \"error\": " + TextOrNull(record.error);
  // Left out when empty, unlike error, which is then null.
  if (!record.backupError.empty()) json += ", \"backup_error\": " + TextOrNull(record.backupError);
  if (clock_ != nullptr) json += ", \"time\": " + JsonString(clock_());
  json += "}\n";
  return json;
}

std::string JsonRecords::Counts(std::int32_t infected, std::int32_t cleaned, std::int32_t failed,
                                std::int32_t unbacked) const {
  std::string json = "{\"summary\": {\"infected\": " + std::to_string(infected) +
                     ", \"cleaned\": " + std::to_string(cleaned) +
                     ", \"failed\": " + std::to_string(failed);
  // Readers must take a missing unbacked member as 0.
  if (unbacked > 0) json += ", \"unbacked\": " + std::to_string(unbacked);
  return json + "}}\n";
}

std::string JsonRecords::RestoreCounts(std::int32_t restored, std::int32_t failed) const {
  return "{\"summary\": {\"restored\": " + std::to_string(restored) +
         ", \"failed\": " + std::to_string(failed) + "}}\n";
}

}  // namespace pagescour::cli
