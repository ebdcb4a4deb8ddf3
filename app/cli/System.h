#pragma once

// What the command-line scanner asks of the system: the code file, folders, the terminal.
// app/cli/posix and app/cli/win32 each give one implementation.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/Records.h"

namespace pagescour::cli {

// The most a code file may hold: a code is a line or a few pasted from a page, and reading a
// file given by mistake must not take all memory.
inline constexpr std::uint64_t CodeFileLimit = std::uint64_t{16} << 20;

// How reading a code file went.
enum class CodeFileRead {
  Read,
  Unreadable,  // the system's reason tells why
  NotAFile,    // a FIFO, a device, a folder: nothing that holds a code, nor ends for sure
  TooLarge,    // more than CodeFileLimit bytes
};

// The program's arguments as UTF-8 texts: on Windows from the wide command line, so that a
// folder of any name can be given; elsewhere argv's bytes.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The code given with -c as the scan takes it: on Windows the bytes of the ANSI code page, as
// argv held them before and as that code page's pages hold the text; none when the code page
// cannot spell a character of it (-f gives any bytes). Elsewhere the bytes as they are.
std::optional<std::string> CodeFromArgument(std::string_view argument);

// The bytes of a regular file exactly as they are, line ends and all, up to CodeFileLimit.
// Never waits for a writer nor reads from anything else; reason holds the system's words when
// the file is unreadable.
CodeFileRead ReadCodeFile(const std::string& path, std::string& code, std::string& reason);

enum class FolderKind { Folder, Missing, NotAFolder };
FolderKind KindOf(const std::string& path);

// The folder relative paths start from.
std::string WorkingFolder();

enum class Stream { Out, Err };

// Writes text, in the console's encoding, to stdout or stderr and flushes it: through the
// console's own call where the stream is a Windows console, which would show the bytes in
// another code page, byte for byte everywhere else. False when not all of it went out.
bool WriteText(Stream stream, std::string_view text);

// Whether stderr is a terminal that can show a progress line rewritten in place.
bool ProgressTerminal();
// What rewinds that terminal's progress line and clears it.
std::string ClearLine();
// The same for a terminal that takes escape sequences (\r and "erase to the end of the line"),
// or one that does not: spaces over all but the last column (which would wrap), between two
// carriage returns.
inline std::string ClearLine(bool escapes, std::size_t columns) {
  if (escapes) return "\r\033[K";
  return "\r" + std::string(columns > 1 ? columns - 1 : 0, ' ') + "\r";
}
// Columns of that terminal, 80 when it does not say.
std::size_t TerminalColumns();

// A text of the system's (a path, a message) in UTF-8: the bytes as they are, UTF-8 or not
// (paths are UTF-8 on Windows; on POSIX they are bytes).
std::optional<std::string> TextAsUtf8(std::string_view text);

// What a backslash is in this system's paths.
Backslash PathBackslash();

// The words of --help that name this system's places: where backups go, and what
// --all-drives walks.
const char* BackupRootHelp();
const char* AllDrivesHelp();

// What a repair or restore on this system will not keep of a page, told once before any page
// is written; empty where it keeps everything a page carries.
std::string RepairLimitNotice();

// Why the watch could not watch another folder, with the system's limit and how to raise it.
std::string WatchLimitText();

// Columns a text in the console's encoding takes.
std::size_t Columns(std::string_view text);
// The end of the path that fits in the columns, marked as cut when it is; never half a
// character.
std::string Tail(const std::string& path, std::size_t columns);

}  // namespace pagescour::cli
