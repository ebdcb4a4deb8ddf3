// The result record format: what the escape does to each kind of byte, and the two formats.

#include <gtest/gtest.h>

#include "app/cli/Records.h"

namespace pagescour::cli {
namespace {

using namespace std::string_literals;

TEST(EscapedPath, MakesEveryLineBreakingOrControlByteVisibleAndKeepsTheRest) {
  const struct {
    std::string path;
    std::string shown;  // where names may hold a backslash
    std::string shownWhereItSeparates;
  } cases[] = {
      {"/srv/site/a.htm", "/srv/site/a.htm", "/srv/site/a.htm"},
      {"/a\tb\nc\rd", "/a\\tb\\nc\\rd", "/a\\tb\\nc\\rd"},
      {"/back\\slash", "/back\\\\slash", "/back\\slash"},
      // Without escaping the backslash, this name would read like the one above with a tab;
      // where the backslash separates, no name can hold a tab to be taken for it.
      {"/a\\tb", "/a\\\\tb", "/a\\tb"},
      {"/\x1b[31mred\x07", "/\\x1b[31mred\\x07", "/\\x1b[31mred\\x07"},
      {"/nul\0x"s, "/nul\\x00x", "/nul\\x00x"},
      {"/\x01\x1f\x7f", "/\\x01\\x1f\\x7f", "/\\x01\\x1f\\x7f"},
      // Bytes at or above 0x80, valid UTF-8 or not, and plain spaces stay as they are.
      {"/页面 \xff\xfe.htm", "/页面 \xff\xfe.htm", "/页面 \xff\xfe.htm"},
      // A Windows path: separators stay single, and the GBK character 0x95 0x5C stays whole.
      {"D:\\site\\\x95\\\\a.htm", "D:\\\\site\\\\\x95\\\\\\\\a.htm", "D:\\site\\\x95\\\\a.htm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapedPath(c.path, Backslash::InNames), c.shown) << c.shown;
    EXPECT_EQ(EscapedPath(c.path, Backslash::Separator), c.shownWhereItSeparates)
        << c.shownWhereItSeparates;
  }
}

TEST(RecordWriter, LinesAreEscapedAndNullRecordsCarryTheRawBytes) {
  const std::string path = "/x\ny\t.htm";
  EXPECT_EQ(LineRecords(Backslash::InNames).Record(path, Outcome::Cleaned),
            "/x\\ny\\t.htm\t清除成功\n");
  EXPECT_EQ(LineRecords(Backslash::Separator).Record("C:\\x\n.htm", Outcome::Found),
            "C:\\x\\n.htm\t感染\n");
  EXPECT_TRUE(LineRecords(Backslash::InNames).CountsOnStdout());
  std::string record = path + "\\";
  record += '\0';
  record += "清除失败";
  record += '\0';
  EXPECT_EQ(NullRecords().Record(path + "\\", Outcome::NotCleaned), record);
  EXPECT_FALSE(NullRecords().CountsOnStdout()) << "stdout holds the records alone";
}

}  // namespace
}  // namespace pagescour::cli
