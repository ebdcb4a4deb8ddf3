/*
 * Flattens result rows into text held whole in memory, then writes such bytes out in one go. Both
 * formats take caption, first sub-item and tip, in that order. They differ on line breaks: tabbed
 * text replaces them, while CSV keeps them inside quotes.
 */
#include "ui/ListExport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace pagescour::ui {
namespace {

const std::string& ResultOf(const ListRow& row) {
  // Static because a reference to it is returned and must outlive the call.
  static const std::string none;
  return row.subItems.empty() ? none : row.subItems.front();
}

// Tabs must go too, or they would add a column; "a\r\nb" becomes "a ; b".
std::string OneLine(const std::string& text) {
  std::string line;
  for (char byte : text) {
    if (byte == '\n') {
      line += "; ";
    } else if (byte != '\r' && byte != '\t') {
      line += byte;
    } else {
      line += ' ';
    }
  }
  return line;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char byte : text) {
    // The extra quote goes in before the original, so a"b comes out as "a""b".
    if (byte == '"') quoted += '"';
    quoted += byte;
  }
  return quoted + "\"";
}

}  // namespace

std::string TabSeparatedRows(const std::vector<ListRow>& rows) {
  std::string text;
  for (const ListRow& row : rows) {
    text += OneLine(row.caption) + "\t" + OneLine(ResultOf(row)) + "\t" + OneLine(row.tip) + "\n";
  }
  return text;
}

std::string CsvRows(const std::vector<ListRow>& rows) {
  std::string text = "\xEF\xBB\xBF路径,处理结果,原因\r\n";
  for (const ListRow& row : rows) {
    text +=
        CsvField(row.caption) + "," + CsvField(ResultOf(row)) + "," + CsvField(row.tip) + "\r\n";
  }
  return text;
}

bool IsCsvName(const std::string& file) {
  // Without this, the subtraction below would wrap round and substr would throw.
  if (file.size() < 4) return false;
  std::string extension = file.substr(file.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".csv";
}

bool WriteWholeFile(const std::string& file, const std::string& bytes) {
  std::filesystem::path path;
  // The engine's paths are UTF-8 on Windows, which a plain string there is not taken for.
  if constexpr (std::filesystem::path::preferred_separator == '\\') {
    path = std::filesystem::path(std::u8string(file.begin(), file.end()));
  } else {
    path = std::filesystem::path(file);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a late write error still shows in the result; a failed open
  // does too.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace pagescour::ui
