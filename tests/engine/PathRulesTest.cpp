/*
 * Paths are split into folder, name and extension, matched against the web page extensions, and
 * mapped to a backup path and back, under Windows and under POSIX rules. Everything is done on
 * strings: no test here creates or opens a file. BackupPath puts a page's path below a backup root
 * and adds ".rename"; OriginalPath takes that off again and gives nullopt for a path of another
 * form. IsInBackupTree tells whether a folder is that root or lies below it.
 */
#include <gtest/gtest.h>

#include "engine/Infection.h"
#include "engine/fs/PathRules.h"

namespace pagescour {
namespace {

struct PageCase {
  const char* path;
  bool windows;  // expected under the Windows rules
  bool posix;    // expected under the POSIX rules
};

// Only the last extension counts, and it must match whole, in either case: "page.html.bak" gives
// ".bak" and "page.htmlx" gives ".htmlx", neither of them a page. A name that is nothing but an
// extension, as in "D:.htm", still counts.
TEST(IsWebPageFile, FollowsEachSystemsSeparators) {
  const PageCase cases[] = {
      {"INDEX.HTM", true, true},
      {"a.Php", true, true},
      {"C:\\site\\page.shtml", true, true},
      {"/srv/site/app.jS", true, true},
      {"page.html.bak", false, false},
      {"readme", false, false},
      {"ends.in.dot.", false, false},
      {"x.asp\\y", false, false},  // the dot lies before the last separator
      {"x.asp/y", false, false},
      {"dir\\a.htm", true, true},
      {"d.ir/a.htm", true, true},
      {"C:x.js", true, true},
      {"D:.htm", true, true},
      {"x.asp:y", false, false},
      {".htaccess", false, false},
      {".hidden.js", true, true},
      {"page.htmlx", false, false},
      {"page.ht", false, false},
      {"", false, false},
      {".", false, false},
  };
  const fs::WindowsPathRules windows;
  const fs::PosixPathRules posix;
  for (const PageCase& c : cases) {
    // The path goes into the message because the loop would otherwise not tell which row failed.
    EXPECT_EQ(IsWebPageFile(windows, c.path), c.windows) << "windows: " << c.path;
    EXPECT_EQ(IsWebPageFile(posix, c.path), c.posix) << "posix: " << c.path;
  }
}

TEST(IsWebPageFile, KnowsAllTwelveExtensions) {
  const fs::PosixPathRules posix;
  for (const char* extension : {".asp", ".htm", ".html", ".vbs", ".js", ".mspx", ".mhtml", ".php",
                                ".aspx", ".cgi", ".jsp", ".shtml"}) {
    EXPECT_TRUE(IsWebPageFile(posix, std::string("f") + extension)) << extension;
  }
  // A backup ends in ".rename", so it is no page itself although the name before that ends in
  // ".htm".
  EXPECT_FALSE(IsWebPageFile(posix, "temp.vir"));
  EXPECT_FALSE(IsWebPageFile(posix, "a.htm.rename"));
  EXPECT_FALSE(IsWebPageFile(posix, "a.htm.rename.part"));
}

// The last byte alone cannot tell a separator from the second half of a character; the byte before
// it has to be taken into account.
TEST(WindowsPathRules, TrailByteBackslashIsNoSeparator) {
  const fs::WindowsPathRules rules;
  // 0xB1 0x5C is one GBK character whose second byte equals a backslash.
  const std::string folder = "D:\\\xB1\x5C";
  EXPECT_EQ(rules.FolderPart(folder + "\\a.htm"), folder + "\\");
  EXPECT_EQ(rules.NamePart(folder + "\\a.htm"), "a.htm");
  // The final 0x5C belongs to the folder's name, so the last separator is the one after the drive.
  EXPECT_EQ(rules.FolderPart(folder), "D:\\");
  // Taken for a separator, the 0x5C would lie after the dot and leave no extension.
  EXPECT_EQ(rules.Extension("x.\xB1\x5C"), ".\xB1\x5C");
  EXPECT_EQ(rules.Extension("D:\\a.htm\\b"), "");
  // A drive's colon ends the folder part too, and no backslash is added: "C:name" is relative to
  // the drive's current folder.
  EXPECT_EQ(rules.FolderPart("C:name"), "C:");
  EXPECT_EQ(rules.FolderPart("name"), "");
  // The folder already ends in byte 0x5C but still needs a separator; the next line's folder ends
  // in a real one and gets no second.
  EXPECT_EQ(rules.WithTrailingSeparator(folder), folder + "\\");
  EXPECT_EQ(rules.WithTrailingSeparator(folder + "\\"), folder + "\\");
  EXPECT_EQ(rules.WithTrailingSeparator("C:"), "C:\\");
}

TEST(PosixPathRules, SplitsAtTheLastSlash) {
  const fs::PosixPathRules rules;
  // The slash stays with the folder part, so folder and name joined give the path back.
  EXPECT_EQ(rules.FolderPart("/srv/site/a.htm"), "/srv/site/");
  EXPECT_EQ(rules.NamePart("/srv/site/a.htm"), "a.htm");
  EXPECT_EQ(rules.FolderPart("a.htm"), "");
  EXPECT_EQ(rules.Extension("/srv/x.d/name"), "");
  EXPECT_EQ(rules.WithTrailingSeparator("/srv/web"), "/srv/web/");
  EXPECT_EQ(rules.WithTrailingSeparator("/srv/web/"), "/srv/web/");
}

struct BackupCase {
  const char* path;
  const char* backup;
};

// The drive letter becomes a folder in upper case without its colon, while the rest keeps its
// case: "d:\Web" turns into "D\Web". A network path goes under "UNC", which no one-letter drive
// folder can clash with.
TEST(WindowsPathRules, BackupPathMirrorsDriveAndFolders) {
  const fs::WindowsPathRules rules;
  const BackupCase cases[] = {
      {"D:\\site\\a.htm", "C:\\!pagescour\\D\\site\\a.htm.rename"},
      {"E:\\x.js", "C:\\!pagescour\\E\\x.js.rename"},
      {"d:\\Web\\sub\\b.PHP", "C:\\!pagescour\\D\\Web\\sub\\b.PHP.rename"},
      {"\\\\server\\share\\dir\\c.asp", "C:\\!pagescour\\UNC\\server\\share\\dir\\c.asp.rename"},
      {"D:\\\xB1\x5C\\g.htm", "C:\\!pagescour\\D\\\xB1\x5C\\g.htm.rename"},
  };
  for (const BackupCase& c : cases) {
    EXPECT_EQ(rules.BackupPath("C:\\!pagescour\\", c.path), c.backup) << c.path;
  }
}

TEST(PosixPathRules, BackupPathMirrorsTheAbsolutePath) {
  const fs::PosixPathRules rules;
  EXPECT_EQ(rules.BackupPath("/root/!pagescour/", "/srv/site/a.htm"),
            "/root/!pagescour/srv/site/a.htm.rename");
  // A root without its final slash gets one, and the path's leading slash is not doubled.
  EXPECT_EQ(rules.BackupPath("/home/u/!pagescour", "/x.js"), "/home/u/!pagescour/x.js.rename");
}

// The round trip holds for capital drive letters; BackupPath raises a small one, so its case
// cannot come back.
TEST(PathRules, OriginalPathUndoesBackupPath) {
  const fs::WindowsPathRules windows;
  for (const char* path :
       {"D:\\site\\a.htm", "E:\\x.js", "\\\\server\\share\\dir\\c.asp", "D:\\\xB1\x5C\\g.htm"}) {
    EXPECT_EQ(
        windows.OriginalPath("C:\\!pagescour\\", windows.BackupPath("C:\\!pagescour\\", path)),
        path);
  }
  // Under Windows rules the root matches whatever its case and with or without a final separator;
  // the page's own name keeps its case.
  EXPECT_EQ(windows.OriginalPath("C:\\!pagescour", "c:\\!PAGESCOUR\\D\\b.PHP.rename"), "D:\\b.PHP");
  const fs::PosixPathRules posix;
  // A POSIX name may hold a backslash or a byte that is not valid UTF-8, and both must come
  // through unchanged.
  for (const char* path : {"/srv/site/a.htm", "/x.js", "/srv/\xff\\/n.php"}) {
    EXPECT_EQ(posix.OriginalPath("/root/!pagescour/", posix.BackupPath("/root/!pagescour/", path)),
              path);
  }
  // Paths BackupPath never gives.
  EXPECT_EQ(posix.OriginalPath("/root/!pagescour/", "/root/!pagescour/a.htm.part"), std::nullopt);
  EXPECT_EQ(posix.OriginalPath("/root/!pagescour/", "/root/other/a.htm.rename"), std::nullopt);
  // With ".rename" taken off, no file name is left.
  EXPECT_EQ(posix.OriginalPath("/root/!pagescour/", "/root/!pagescour/.rename"), std::nullopt);
  // "DD" is neither a single drive letter nor "UNC", so no original can be told from it.
  EXPECT_EQ(windows.OriginalPath("C:\\!pagescour\\", "C:\\!pagescour\\DD\\a.htm.rename"),
            std::nullopt);
}

TEST(PathRules, BackupTreeTest) {
  const fs::WindowsPathRules windows;
  EXPECT_TRUE(windows.IsInBackupTree("C:\\!pagescour\\", "c:\\!PAGESCOUR\\D\\site\\"));
  // The root itself counts as inside, its parent on the next line does not.
  EXPECT_TRUE(windows.IsInBackupTree("C:\\!pagescour\\", "C:\\!pagescour\\"));
  EXPECT_FALSE(windows.IsInBackupTree("C:\\!pagescour\\", "C:\\"));
  EXPECT_FALSE(windows.IsInBackupTree("C:\\!pagescour\\", "D:\\!pagescour\\"));
  const fs::PosixPathRules posix;
  EXPECT_TRUE(posix.IsInBackupTree("/root/!pagescour/", "/root/!pagescour/srv/"));
  EXPECT_TRUE(posix.IsInBackupTree("/root/!pagescour/", "/root/!pagescour/"));
  // Case matters under POSIX rules: this is a different folder.
  EXPECT_FALSE(posix.IsInBackupTree("/root/!pagescour/", "/root/!PAGESCOUR/"));
  // The root's name must end where the folder's name ends; a shared prefix is not enough.
  EXPECT_FALSE(posix.IsInBackupTree("/root/!pagescour/", "/root/!pagescour2/"));
}

// The root is made from HOME, which the user may spell with a doubled or a final slash.
TEST(PosixPathRules, TheBackupTreeIsKnownWhateverTheSpellingOfHome) {
  const fs::PosixPathRules posix;
  // Repeated slashes, a "." step and a missing final slash do not change which folder is meant, so
  // each spelling must give the same answers.
  for (const char* root : {"/root//!pagescour/", "//root/!pagescour/", "/root///!pagescour//",
                           "/root/./!pagescour/", "/root/!pagescour"}) {
    EXPECT_TRUE(posix.IsInBackupTree(root, "/root/!pagescour/srv/")) << root;
    EXPECT_TRUE(posix.IsInBackupTree(root, "/root/!pagescour/")) << root;
    // The folder asked about may be spelled loosely as well, not just the root.
    EXPECT_TRUE(posix.IsInBackupTree(root, "//root//!pagescour/srv/")) << root;
    EXPECT_FALSE(posix.IsInBackupTree(root, "/root/")) << root;
    EXPECT_FALSE(posix.IsInBackupTree(root, "/root/!pagescour2/")) << root;
    // The root's names must match from the start of the path, not somewhere within it.
    EXPECT_FALSE(posix.IsInBackupTree(root, "/other/root/!pagescour/")) << root;
  }
  // ".." may lead elsewhere through a link: it is not read away.
  EXPECT_FALSE(posix.IsInBackupTree("/root/x/../!pagescour/", "/root/!pagescour/srv/"));
}

}  // namespace
}  // namespace pagescour
