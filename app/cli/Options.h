#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace pagescour::cli {

// What the command line asks for, checked: codes that are not empty, folders that exist,
// made absolute.
struct Options {
  bool help = false;
  bool version = false;
  bool backup = false;
  bool dryRun = false;
  bool quiet = false;
  bool nullRecords = false;  // -0: NUL-terminated records, nothing else on stdout
  bool json = false;         // --json: JSON Lines, nothing else on stdout
  bool allDrives = false;
  bool every = false;    // --every: every occurrence of each code, not only the first
  bool restore = false;  // --restore: put backups back instead of scanning
  bool force = false;    // --force: restore pages changed since their repair too
  bool watch = false;    // --watch: after the scan, keep the folders clean until stopped
  // Every -c and -f, in command-line order; code N of the records is codes[N - 1].
  std::vector<std::string> codes;
  std::size_t threads = 0;  // -j: threads that test pages; 0: one per core
  std::vector<std::string> folders;
};

// Why nothing can be scanned: bad usage, an empty or unreadable code, a missing folder.
struct UsageError {
  std::string message;
};

std::variant<Options, UsageError> ParseCommandLine(int argc, char** argv);

// The text --help prints.
std::string UsageText();

// The folder as an absolute path, without following symbolic links, so that the paths shown
// and the backup copies name the file as the user does. Only ".." is resolved the way the
// system resolves it.
std::string AbsoluteFolder(const std::string& folder, const std::string& workingFolder);

}  // namespace pagescour::cli
