// What a repaired page and its backup carry beside their content on Linux: the ACL, every
// extended attribute, inode flags, set-id bits; and that copies have no name until they need
// one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/engine/RepairFixture.h"
#include "tests/support/PosixAttributes.h"
#include "tests/support/PosixFixture.h"

namespace pagescour {
namespace {

using testing::AccessAcl;
using testing::Acl;
using testing::AclEntry;
using testing::AttributeOf;
using testing::AttributesOf;
using testing::CleanFile;
using testing::ModeOf;
using testing::NamesIn;
using testing::ReadFile;
using testing::SetAttribute;
using testing::WriteFile;

constexpr std::uint32_t Nobody = 65534;

// What `chmod 600 f; setfacl -m u:nobody:r,g::--- f` leaves: the mask is the named user's r,
// so ls shows -rw-r-----+ while the owning group may read nothing.
const std::string IssueAcl = Acl({{testing::AclUserObject, 6},
                                  {testing::AclUser, 4, Nobody},
                                  {testing::AclGroupObject, 0},
                                  {testing::AclMask, 4},
                                  {testing::AclOther, 0}});

bool IsRoot() { return ::geteuid() == 0; }

// The extended attributes a page may carry, one per namespace, each with the reason a file
// system or a process may lack it.
struct Namespaced {
  const char* name;
  const char* value;
};
const Namespaced EveryNamespace[] = {
    {"user.origin", "upload"},
    {"security.pagescour", "system_u:object_r:httpd_sys_content_t:s0"},
    {"trusted.pagescour", "kept by an administrator"},
};

class RepairAttributes : public Repair {
 protected:
  // An infected page with the issue's ACL, and every other attribute the site's file system
  // and this process can give it; names those it cannot in skipped.
  std::string ConfigWithEverything(std::string& skipped) {
    const std::string path = site / "config.php";
    WriteFile(path, "<?php $password = 1; ?>" + Code);
    ::chmod(path.c_str(), 0600);
    if (!SetAttribute(path, AccessAcl, IssueAcl)) skipped += " ACL";
    for (const Namespaced& attribute : EveryNamespace) {
      if (!SetAttribute(path, attribute.name, attribute.value)) {
        skipped += std::string(" ") + attribute.name;
      }
    }
    return path;
  }
};

TEST_F(RepairAttributes, TheIssuesAclIsKeptAndTheGroupGainsNothing) {
  const std::string path = site / "config.php";
  WriteFile(path, "<?php $password = 1; ?>" + Code);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  if (!SetAttribute(path, AccessAcl, IssueAcl)) {
    GTEST_SKIP() << "the file system of " << site.Path() << " holds no POSIX ACL";
  }
  ASSERT_EQ(ModeOf(path), 0640u) << "the mask shows as the group's bits";

  ASSERT_TRUE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), "<?php $password = 1; ?>");
  EXPECT_EQ(AttributeOf(path, AccessAcl), IssueAcl);
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST_F(RepairAttributes, EveryExtendedAttributeIsKept) {
  std::string skipped;
  const std::string path = ConfigWithEverything(skipped);
  const auto before = AttributesOf(path);
  ASSERT_FALSE(before.empty()) << "the file system holds no extended attribute";

  ASSERT_TRUE(CleanFile(host, path));
  EXPECT_EQ(AttributesOf(path), before);
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"config.php"});
  if (!skipped.empty()) {
    GTEST_SKIP() << "kept all it could hold; the file system of " << site.Path()
                 << " or this process's rights cannot hold:" << skipped;
  }
}

TEST_F(RepairAttributes, HarmlessInodeFlagsAreKept) {
  const std::string path = site / "a.htm";
  WriteFile(path, Code + "body");
  const std::uint32_t harmless = FS_NOATIME_FL | FS_NODUMP_FL;  // chattr +A +d
  if (!testing::ChangeInodeFlags(path, harmless)) {
    GTEST_SKIP() << "the file system of " << site.Path() << " keeps no inode flags A and d";
  }
  ASSERT_TRUE(CleanFile(host, path));
  const auto flags = testing::InodeFlagsOf(path);
  ASSERT_TRUE(flags);
  EXPECT_EQ(*flags & harmless, harmless);
}

TEST_F(RepairAttributes, AFileSystemWithoutAttributesOrFlagsRepairsAsBefore) {
  testing::ScratchRamfs ramfs;
  if (!ramfs.Mounted()) GTEST_SKIP() << "this process may not mount a ramfs";
  const std::string path = ramfs / "a.htm";
  WriteFile(path, Code + "body");
  ::chmod(path.c_str(), 0604);
  ASSERT_FALSE(testing::InodeFlagsOf(path)) << "ramfs keeps no flags";
  ASSERT_TRUE(CleanFile(host, path));
  EXPECT_EQ(ReadFile(path), "body");
  EXPECT_EQ(ModeOf(path), 0604u);
  EXPECT_EQ(NamesIn(ramfs.Path()), std::set<std::string>{"a.htm"});
}

// A folder's default ACL is given to every new file in it, the repair's copy too: an original
// that has none must not gain one.
TEST_F(RepairAttributes, AnAclTheCopyInheritsButTheOriginalLacksIsNotKept) {
  const std::string folder = site / "shared";
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/a.htm";
  WriteFile(path, Code + "body");
  ::chmod(path.c_str(), 0600);
  const std::string grantsNobody = Acl({{testing::AclUserObject, 7},
                                        {testing::AclUser, 7, Nobody},
                                        {testing::AclGroupObject, 5},
                                        {testing::AclMask, 7},
                                        {testing::AclOther, 5}});
  if (!SetAttribute(folder, testing::DefaultAcl, grantsNobody)) {
    GTEST_SKIP() << "the file system of " << site.Path() << " holds no POSIX ACL";
  }
  ASSERT_FALSE(AttributeOf(path, AccessAcl));
  ASSERT_TRUE(CleanFile(host, path));
  EXPECT_FALSE(AttributeOf(path, AccessAcl));
  EXPECT_EQ(ModeOf(path), 0600u);
}

// As root every attribute can be given, so the failure is injected: the original seems to
// carry one more, which no file system takes.
TEST_F(RepairAttributes, AnAttributeThatCannotBeCopiedFailsTheRepairAndLeavesTheOriginal) {
  for (const bool unnamed : {true, false}) {
    std::string skipped;
    const std::string path = ConfigWithEverything(skipped);
    const auto attributes = AttributesOf(path);
    testing::FaultyFileSystem faulty;
    faulty.createsUnnamed = unnamed;
    faulty.addedAttributes = {{"pagescour.uncopyable", "x"}};
    fs::ScopedFileSystem scope(faulty);
    EXPECT_FALSE(CleanFile(host, path)) << unnamed;
    EXPECT_EQ(ReadFile(path), "<?php $password = 1; ?>" + Code) << unnamed;
    EXPECT_EQ(AttributesOf(path), attributes) << unnamed;
    EXPECT_EQ(NamesIn(site.Path()), std::set<std::string>{"config.php"}) << unnamed;
  }
}

TEST_F(RepairAttributes, TheBackupCarriesTheAttributesItsOwnerMayGive) {
  testing::QuietHost backupHost(true);
  std::string skipped;
  const std::string path = ConfigWithEverything(skipped);
  const auto attributes = AttributesOf(path);
  ASSERT_TRUE(CleanFile(backupHost, path));
  const std::string backup = BackupOf(path);
  EXPECT_EQ(ReadFile(backup), "<?php $password = 1; ?>" + Code);
  EXPECT_EQ(ModeOf(backup), 0640u);
  // Made by the page's owner: everything the page carried.
  EXPECT_EQ(AttributesOf(backup), attributes);
  if (!skipped.empty()) GTEST_SKIP() << "kept all it could hold; cannot hold:" << skipped;
}

// The backup tree on a file system without ACLs: the backup cannot carry the page's ACL, and
// the group bits that were the ACL's mask fall to the owning group's own entry.
TEST_F(RepairAttributes, ABackupThatCannotCarryTheAclGrantsTheGroupNoMore) {
  testing::ScratchRamfs ramfs;
  if (!ramfs.Mounted()) GTEST_SKIP() << "this process may not mount a ramfs";
  fileSystem.backupRoot = ramfs / "!pagescour/";
  testing::QuietHost backupHost(true);
  const std::string path = site / "config.php";
  WriteFile(path, "secret" + Code);
  ::chmod(path.c_str(), 0600);
  if (!SetAttribute(path, AccessAcl, IssueAcl)) {
    GTEST_SKIP() << "the file system of " << site.Path() << " holds no POSIX ACL";
  }
  ASSERT_TRUE(CleanFile(backupHost, path));
  EXPECT_EQ(AttributeOf(path, AccessAcl), IssueAcl);
  const std::string backup = BackupOf(path);
  EXPECT_EQ(ReadFile(backup), "secret" + Code);
  EXPECT_EQ(ModeOf(backup), 0600u) << "the group had no access, the mask r was nobody's";
}

TEST_F(RepairAttributes, ABackupOfAnotherOwnersSetIdFileHasNoSetIdBits) {
  if (!IsRoot()) GTEST_SKIP() << "only root can give a file to nobody and back it up";
  testing::QuietHost backupHost(true);
  const std::string theirs = site / "run.cgi", mine = site / "root.cgi";
  for (const std::string& path : {theirs, mine}) {
    WriteFile(path, "#!/bin/sh\n" + Code);
  }
  ASSERT_EQ(::chown(theirs.c_str(), Nobody, Nobody), 0);
  for (const std::string& path : {theirs, mine}) {
    ASSERT_EQ(::chmod(path.c_str(), 06755), 0);
    ASSERT_TRUE(CleanFile(backupHost, path));
    EXPECT_EQ(ModeOf(path), 06755u) << path;
  }
  EXPECT_EQ(ModeOf(BackupOf(theirs)), 0755u);
  EXPECT_EQ(ModeOf(BackupOf(mine)), 06755u);
}

// Until the exchange the cleaned copy has no name; it takes one just before it, inside the
// private folder the repair made beside the page under the first free name of the rule.
TEST_F(RepairAttributes, TheCleanedCopyHasNoNameUntilTheExchange) {
  const std::string path = site / "a.htm";
  WriteFile(path, "head" + Code);
  WriteFile(site / "temp.vir", "the user's own");
  testing::FaultyFileSystem watched;
  std::set<std::string> whileWriting, insideWhileWriting, insideAtTheExchange;
  watched.Before(testing::Operation::Write, [&] {
    whileWriting = NamesIn(site.Path());
    insideWhileWriting = NamesIn(site / "temp.1.vir");
  });
  watched.Before(testing::Operation::ExchangeFiles,
                 [&] { insideAtTheExchange = NamesIn(site / "temp.1.vir"); });
  fs::ScopedFileSystem scope(watched);
  if (!fs::SystemFileSystem().OpenFolder(site.Path())->CreateUnnamed()) {
    GTEST_SKIP() << "the file system of " << site.Path() << " makes no file without a name";
  }
  ASSERT_TRUE(CleanFile(host, path));
  EXPECT_EQ(whileWriting, (std::set<std::string>{"a.htm", "temp.vir", "temp.1.vir"}));
  EXPECT_EQ(insideWhileWriting, std::set<std::string>{});
  EXPECT_EQ(insideAtTheExchange, std::set<std::string>{"temp.vir"});
  EXPECT_EQ(NamesIn(site.Path()), (std::set<std::string>{"a.htm", "temp.vir"}));
  EXPECT_EQ(ReadFile(site / "temp.vir"), "the user's own");
}

// The backup is written without a name and linked to its final one once whole: no ".part"
// ever. A backup made meanwhile by someone else is the first and stays.
TEST_F(RepairAttributes, TheBackupHasNoNameUntilItIsWholeAndNeverTakesAnother) {
  testing::QuietHost backupHost(true);
  for (const bool someoneFirst : {false, true}) {
    const std::string path = site / "a.htm";
    WriteFile(path, "head" + Code);
    const std::string backup = BackupOf(path);
    std::filesystem::remove_all(home / "!pagescour");
    testing::FaultyFileSystem watched;
    watched.backupRoot = fileSystem.backupRoot;
    std::set<std::string> whileWriting{"not written"};
    bool linked = false;
    watched.Before(testing::Operation::Write, [&] {
      if (!linked) whileWriting = NamesIn(std::filesystem::path(backup).parent_path());
    });
    watched.Before(testing::Operation::GiveName, [&] {
      if (someoneFirst && !linked) WriteFile(backup, "the first backup");
      linked = true;
    });
    fs::ScopedFileSystem scope(watched);
    ASSERT_TRUE(CleanFile(backupHost, path)) << someoneFirst;
    if (!linked) GTEST_SKIP() << "the backup tree's file system makes no file without a name";
    EXPECT_EQ(whileWriting, std::set<std::string>{}) << someoneFirst;
    EXPECT_EQ(ReadFile(backup), someoneFirst ? "the first backup" : "head" + Code);
    EXPECT_EQ(NamesIn(std::filesystem::path(backup).parent_path()),
              std::set<std::string>{"a.htm.rename"});
  }
}

// An append-only folder takes new names but lets none go: the repair, which cannot exchange
// there, fails without naming its copy, however often it is run.
TEST_F(RepairAttributes, AnAppendOnlyFolderGainsNoNameFromAFailedRepair) {
  const std::string folder = site / "app";
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/a.php";
  WriteFile(path, Code + "body");
  if (!testing::ChangeInodeFlags(folder, FS_APPEND_FL)) {
    GTEST_SKIP() << "no append-only folder here (needs root and a file system with flags)";
  }
  for (int run = 0; run < 3; ++run) {
    EXPECT_FALSE(CleanFile(host, path)) << run;
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"a.php"}) << run;
  }
  testing::ChangeInodeFlags(folder, FS_APPEND_FL, false);
  EXPECT_EQ(ReadFile(path), Code + "body");
}

}  // namespace
}  // namespace pagescour
