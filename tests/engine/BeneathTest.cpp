// Opening beneath a folder: links and ".." on the way are refused by the system's resolution
// and by the step-by-step one it falls back to, and what they open is the same.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/fs/FileSystem.h"
#include "engine/fs/linux/Beneath.h"
#include "platform/linux/Descriptor.h"
#include "tests/support/Fixture.h"

namespace pagescour {
namespace {

using fs::Descriptor;
using testing::TempFolder;
using testing::WriteFile;

using Opener = int (*)(int, std::string_view, int, mode_t);

// Gives 0 when fstat fails, and so does InodeAt below; two failures would compare equal, so a
// caller must know the descriptor is valid first.
ino_t InodeOf(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? status.st_ino : 0;
}

// lstat does not follow a link in the last component, so a link yields its own inode and can't
// pass for the file it points to.
ino_t InodeAt(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(Beneath, OpensWhatLiesBelowAndNothingThroughALinkOrUpwards) {
  TempFolder root, outside;
  WriteFile(root / "a/b/page.htm", "in");
  WriteFile(outside / "page.htm", "out");
  std::filesystem::create_directory_symlink(outside.Path(), root / "a/link");
  std::filesystem::create_symlink(outside / "page.htm", root / "a/b/linked.htm");
  // This link stays below the root, unlike the two above, so its case shows that a link is refused
  // for being one, not for where it leads.
  std::filesystem::create_directory_symlink(root / "a", root / "again");
  // O_PATH gives a descriptor that can't be read from but serves as the starting point for opening
  // relative paths.
  const Descriptor folder(::open(root.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.Valid());

  // Doubled slashes and "." are harmless and the empty path is the folder itself. "a/../../" goes
  // down one level and up two, ending above the root. The slash after page.htm demands a
  // directory, so a regular file fails there.
  const struct {
    const char* relative;
    int flags;
    const char* opens;  // below the root; null: refused
  } cases[] = {
      {"a/b/page.htm", O_RDONLY, "a/b/page.htm"},
      {"a//b/./page.htm", O_RDONLY, "a/b/page.htm"},
      {"", O_RDONLY | O_DIRECTORY, ""},
      {"a/b/", O_RDONLY | O_DIRECTORY, "a/b"},
      {"a/link/page.htm", O_RDONLY, nullptr},
      {"a/b/linked.htm", O_RDONLY, nullptr},
      {"again/b/page.htm", O_RDONLY, nullptr},
      {"a/link", O_PATH | O_DIRECTORY, nullptr},
      {"a/../../", O_RDONLY | O_DIRECTORY, nullptr},
      {"../", O_RDONLY | O_DIRECTORY, nullptr},
      {"a/b/page.htm/", O_RDONLY, nullptr},
      {"a/missing/page.htm", O_RDONLY, nullptr},
  };
  for (const Opener open : {Opener{&fs::OpenBeneath}, Opener{&fs::OpenBeneathStepwise}}) {
    const char* which = open == &fs::OpenBeneath ? "system" : "stepwise";
    for (const auto& c : cases) {
      const Descriptor fd(open(folder.Get(), c.relative, c.flags, 0));
      if (c.opens == nullptr) {
        EXPECT_FALSE(fd.Valid()) << which << " " << c.relative;
      } else {
        ASSERT_TRUE(fd.Valid()) << which << " " << c.relative;
        // Equal inodes show that the very file or directory expected was opened, which also works
        // for the directory cases, where there is no content to compare.
        EXPECT_EQ(InodeOf(fd.Get()), InodeAt(root / c.opens)) << which << " " << c.relative;
      }
    }
  }
}

TEST(Beneath, CreatesOnlyWhereNothingIsAndOnlyBelow) {
  TempFolder root, outside;
  std::filesystem::create_directory(root / "sub");
  std::filesystem::create_directory_symlink(outside.Path(), root / "link");
  const Descriptor folder(::open(root.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  constexpr int Create = O_WRONLY | O_CREAT | O_EXCL;
  for (const Opener open : {Opener{&fs::OpenBeneath}, Opener{&fs::OpenBeneathStepwise}}) {
    // Clears what the previous opener created; otherwise O_EXCL would make the second round's
    // first creation fail. In the first round there is nothing to remove, which is no error.
    std::filesystem::remove(root / "sub/new.vir");
    const Descriptor created(open(folder.Get(), "sub/new.vir", Create, 0600));
    ASSERT_TRUE(created.Valid());
    struct stat status {};
    ASSERT_EQ(::stat((root / "sub/new.vir").c_str(), &status), 0);
    // 0600 has no group or other bits for a common umask to strip, so the requested mode should
    // arrive unchanged.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_FALSE(Descriptor(open(folder.Get(), "sub/new.vir", Create, 0600)).Valid());
    EXPECT_FALSE(Descriptor(open(folder.Get(), "link/new.vir", Create, 0600)).Valid());
  }
  EXPECT_TRUE(testing::NamesIn(outside.Path()).empty());
}

// A held folder reaches its own entries and nothing else: no other folder's by a path, none
// above it, none through a link.
TEST(Beneath, AHeldFolderReachesOnlyItsOwnEntries) {
  TempFolder root, outside;
  WriteFile(root / "a/page.htm", "in");
  WriteFile(outside / "page.htm", "out");
  std::filesystem::create_directory_symlink(outside.Path(), root / "a/link");
  std::filesystem::create_symlink(outside / "page.htm", root / "a/linked.htm");
  const std::unique_ptr<fs::Folder> folder = fs::SystemFileSystem().OpenFolder(root / "a");
  ASSERT_TRUE(folder);
  // Shows the folder works, so the refusals below come from the names.
  ASSERT_TRUE(folder->OpenForReading("page.htm"));
  // The first name leads back to the same page.htm and is still refused, because it is a path and
  // not an entry. The last is absolute, which openat would resolve without regard to the held
  // folder.
  const std::string notOneEntry[] = {"../a/page.htm",     "link/page.htm", "..", ".", "",
                                     outside / "page.htm"};
  for (const std::string& name : notOneEntry) {
    EXPECT_EQ(folder->OpenForReading(name), nullptr) << name;
    EXPECT_EQ(folder->OpenFolder(name), nullptr) << name;
    EXPECT_EQ(folder->CreateNew(name), nullptr) << name;
    EXPECT_FALSE(folder->RemoveFile(name)) << name;
    EXPECT_FALSE(folder->ExchangeFiles("page.htm", name)) << name;
  }
  // Both are plain entry names without a slash, so here it is the link itself that is refused.
  EXPECT_EQ(folder->OpenForReading("linked.htm"), nullptr);
  EXPECT_EQ(folder->OpenFolder("link"), nullptr);
  // A refused exchange or removal must also leave both pages as they were.
  EXPECT_EQ(testing::ReadFile(outside / "page.htm"), "out");
  EXPECT_EQ(testing::ReadFile(root / "a/page.htm"), "in");
}

}  // namespace
}  // namespace pagescour
