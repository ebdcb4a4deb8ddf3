#include "app/cli/ConsoleOutput.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace pagescour::cli {
namespace {

// Columns a UTF-8 sequence takes, roughly: Chinese and other three- and four-byte
// characters are wide. Good enough to keep the progress line on one terminal row.
std::size_t CharacterColumns(unsigned char lead) { return lead >= 0xE0 ? 2 : 1; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (unsigned char byte : text) {
    if (!IsContinuation(byte)) columns += CharacterColumns(byte);
  }
  return columns;
}

// The end of the path that fits in the columns, marked as cut when it is.
std::string Tail(const std::string& path, std::size_t columns) {
  if (Columns(path) <= columns) return path;
  if (columns < 4) return {};
  std::size_t start = path.size();
  std::size_t used = 3;  // "..."
  while (start > 0) {
    std::size_t lead = start - 1;
    while (lead > 0 && IsContinuation(static_cast<unsigned char>(path[lead]))) --lead;
    const std::size_t width = CharacterColumns(static_cast<unsigned char>(path[lead]));
    if (used + width > columns) break;
    used += width;
    start = lead;
  }
  return "..." + path.substr(start);
}

std::size_t TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

std::string CountsText(std::int32_t infected, std::int32_t cleaned, std::int32_t failed) {
  return "感染：" + std::to_string(infected) + " 清除：" + std::to_string(cleaned) + " 失败：" +
         std::to_string(failed);
}

void ConsoleOutput::Result(const std::string& path, std::string_view outcome, std::int32_t infected,
                           std::int32_t cleaned, std::int32_t failed) {
  infected_ = infected;
  cleaned_ = cleaned;
  failedCount_ = failed;
  WriteOut(ResultRecord(format_, path, outcome));
}

void ConsoleOutput::Progress(std::uint64_t examined, const std::string& path) {
  if (!showProgress_) return;
  std::string line = "已检查 " + std::to_string(examined) + "  " +
                     CountsText(infected_, cleaned_, failedCount_) + "  ";
  const std::size_t columns = TerminalColumns() - 1;  // the last column would wrap
  const std::size_t used = Columns(line);
  // Escaped: a name holding a newline or an escape sequence must not move the cursor.
  if (used < columns) line += Tail(EscapedPath(path), columns - used);
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

void ConsoleOutput::Counts(std::int32_t infected, std::int32_t cleaned, std::int32_t failed) {
  if (format_ == RecordFormat::Lines) return WriteOut(CountsText(infected, cleaned, failed) + "\n");
  ClearProgress();
  std::fprintf(stderr, "%s\n", CountsText(infected, cleaned, failed).c_str());
}

void ConsoleOutput::Message(std::string_view text) {
  ClearProgress();
  std::fprintf(stderr, "pagescour-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

void ConsoleOutput::ClearProgress() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown_ = false;
}

void ConsoleOutput::WriteOut(const std::string& line) {
  ClearProgress();
  if (failed_) return;
  // Each line goes out at once: whoever reads the pipe sees results as they come.
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
    failed_ = true;
    scanActive_ = false;
  }
}

}  // namespace pagescour::cli
