#include "app/cli/Records.h"

namespace pagescour::cli {

namespace {

// The letter of a byte with a short escape, or 0.
char ShortEscape(char byte, Backslash backslash) {
  switch (byte) {
    case '\\':
      return backslash == Backslash::InNames ? '\\' : 0;
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    default:
      return 0;
  }
}

}  // namespace

std::string EscapedPath(std::string_view path, Backslash backslash) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (const char letter = ShortEscape(c, backslash)) {
      escaped += '\\';
      escaped += letter;
    } else if (byte < 0x20 || byte == 0x7F) {
      escaped += "\\x";
      escaped += Hex[byte >> 4];
      escaped += Hex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string ResultRecord(RecordFormat format, Backslash backslash, std::string_view path,
                         std::string_view outcome) {
  std::string record;
  if (format == RecordFormat::Null) {
    record.append(path);
    record += '\0';
    record.append(outcome);
    record += '\0';
    return record;
  }
  record = EscapedPath(path, backslash);
  record += '\t';
  record.append(outcome);
  record += '\n';
  return record;
}

}  // namespace pagescour::cli
