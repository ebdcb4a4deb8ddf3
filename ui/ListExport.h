#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/layer/ListView.h"

namespace pagescour::ui {

// The rows as lines of "PATH<TAB>RESULT<TAB>REASON", each ended by "\n": what 复制 puts on the
// clipboard and a plain-text export writes. A reason of several lines is joined with "; " so
// that one row stays one line; the path is the row's caption, whose controls are escaped.
std::string TabSeparatedRows(const std::vector<ListRow>& rows);

// The rows as CSV in UTF-8 that spreadsheet programs open as such: a byte order mark, a header
// line, then one record per row, lines ended by CRLF (RFC 4180). A field holding a comma, a
// quote or a line break is quoted, its quotes doubled.
std::string CsvRows(const std::vector<ListRow>& rows);

// Whether a file by this name is written as CSV (its extension is ".csv", in any case) rather
// than as plain text.
bool IsCsvName(const std::string& file);

// Writes the bytes to the file (a path as the engine names it: UTF-8 on Windows), replacing
// it; false when that failed.
bool WriteWholeFile(const std::string& file, const std::string& bytes);

}  // namespace pagescour::ui
