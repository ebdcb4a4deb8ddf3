#pragma once

#include <string>
#include <vector>

#include "engine/fs/FileSystem.h"
#include "tests/support/ListingFileSystem.h"
#include "tests/ui/support/HeadlessWindow.h"

namespace pagescour::ui::testing {

inline constexpr const char* InjectedCode = "<script src=\"http://bad.example.org/x.js\"></script>";

// A folder of web pages, some carrying the injected code, on a file system that lists
// folders in name order, so the walk's order (and the rows') is known beforehand.
class InfectedTree {
 public:
  // infected pages page-0000.htm ... and clean ones clean-0000.htm ..., plus one infected
  // page in a subfolder that the walk meets last.
  InfectedTree(int infected, int clean) {
    for (int n = 0; n < clean; ++n) folder.Write(Name("clean-", n, ".htm"), "<p>fine</p>\n");
    for (int n = 0; n < infected; ++n) {
      infectedPaths.push_back(folder.Write(Name("page-", n, ".htm"),
                                           "<html>" + std::string(InjectedCode) + "</html>\n"));
    }
    infectedPaths.push_back(
        folder.Write("zz-sub/deep.php", std::string(InjectedCode) + "<?php ?>"));
    fileSystem.order = [](const std::string& left, const std::string& right) {
      return left < right;
    };
    fileSystem.backupRoot = backups.String() + "/";
  }

  static std::string Name(const char* prefix, int n, const char* extension) {
    std::string digits = std::to_string(n);
    return prefix + std::string(4 - std::min<std::size_t>(4, digits.size()), '0') + digits +
           extension;
  }

  TemporaryFolder folder;
  TemporaryFolder backups;
  std::vector<std::string> infectedPaths;  // in the walk's order
  pagescour::testing::ListingFileSystem fileSystem;
};

}  // namespace pagescour::ui::testing
