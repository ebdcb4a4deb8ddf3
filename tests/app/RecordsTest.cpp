// The result record format: what the escape does to each kind of byte, and the two formats.

#include <gtest/gtest.h>

#include "app/cli/Records.h"

namespace pagescour::cli {
namespace {

using namespace std::string_literals;

TEST(EscapedPath, MakesEveryLineBreakingOrControlByteVisibleAndKeepsTheRest) {
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"/srv/site/a.htm", "/srv/site/a.htm"},
      {"/a\tb\nc\rd", "/a\\tb\\nc\\rd"},
      {"/back\\slash", "/back\\\\slash"},
      // Without escaping the backslash, this name would read like the one above with a tab.
      {"/a\\tb", "/a\\\\tb"},
      {"/\x1b[31mred\x07", "/\\x1b[31mred\\x07"},
      {"/nul\0x"s, "/nul\\x00x"},
      {"/\x01\x1f\x7f", "/\\x01\\x1f\\x7f"},
      // Bytes at or above 0x80, valid UTF-8 or not, and plain spaces stay as they are.
      {"/页面 \xff\xfe.htm", "/页面 \xff\xfe.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapedPath(c.path), c.shown) << c.shown;
}

TEST(ResultRecord, LinesAreEscapedAndNullRecordsCarryTheRawBytes) {
  const std::string path = "/x\ny\t.htm";
  EXPECT_EQ(ResultRecord(RecordFormat::Lines, path, "清除成功"), "/x\\ny\\t.htm\t清除成功\n");
  std::string record = path;
  record += '\0';
  record += "清除失败";
  record += '\0';
  EXPECT_EQ(ResultRecord(RecordFormat::Null, path, "清除失败"), record);
}

}  // namespace
}  // namespace pagescour::cli
