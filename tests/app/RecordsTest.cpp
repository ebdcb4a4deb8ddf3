// The result record format: what the escape does to each kind of byte, and the two formats.

#include <gtest/gtest.h>

#include "app/cli/JsonRecords.h"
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

TEST(JsonRecords, Utf8IsCheckedAsRfc3629HasIt) {
  EXPECT_TRUE(IsValidUtf8("plain /srv/页面.htm \xf0\x9f\x98\x80"));
  for (const std::string bad : {"\xff", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                                "\xf4\x90\x80\x80", "\xe9\xa1", "\x80", "\xd5\x5c"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
}

TEST(JsonRecords, StringsAreEscapedAndBytesGoInBase64) {
  EXPECT_EQ(JsonString("a\"b\\c\n\t\r\x01\x7f页"), "\"a\\\"b\\\\c\\n\\t\\r\\u0001\x7f页\"");
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("\xff\xfe\x00"s), "//4A");
}

std::optional<std::string> AsIs(std::string_view text) { return std::string(text); }

// Code page 936 in a few characters, as Windows converts them: 0xD2 0xB3 is 页, and a lone
// lead byte is refused.
std::optional<std::string> FromCodePage936(std::string_view text) {
  std::string utf8;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.substr(at, 2) == "\xd2\xb3") {
      utf8 += "页";
      ++at;
    } else if (static_cast<unsigned char>(text[at]) >= 0x80) {
      return std::nullopt;
    } else {
      utf8 += text[at];
    }
  }
  return utf8;
}

TEST(JsonRecords, OneObjectPerFileThenTheSummary) {
  FileRecord record;
  record.path = "/srv/a \"b\".htm";
  record.outcome = Outcome::Cleaned;
  record.codes = {1, 3};
  record.removed = {{0, 12}, {40, 7}};
  record.backup = "/root/!pagescour/srv/a \"b\".htm.rename";
  EXPECT_EQ(JsonRecords(&AsIs).Record(record),
            "{\"path\": \"/srv/a \\\"b\\\".htm\", \"outcome\": \"cleaned\", \"codes\": [1, 3], "
            "\"removed\": [[0, 12], [40, 7]], \"backup\": \"/root/!pagescour/srv/a "
            "\\\"b\\\".htm.rename\", "
            "\"error\": null}\n");
  record.path = "/srv/\xff.htm";
  record.outcome = Outcome::NotCleaned;
  record.removed.clear();
  record.backup.clear();
  record.error = "无法读取文件";
  EXPECT_EQ(JsonRecords(&AsIs).Record(record),
            "{\"path_base64\": \"L3Nydi//Lmh0bQ==\", \"outcome\": \"failed\", \"codes\": [1, 3], "
            "\"removed\": [], \"backup\": null, \"error\": \"无法读取文件\"}\n");
  EXPECT_EQ(JsonRecords(&AsIs).Record("/x.htm", Outcome::Found),
            "{\"path\": \"/x.htm\", \"outcome\": \"infected\", \"codes\": [], \"removed\": [], "
            "\"backup\": null, \"error\": null}\n");
  EXPECT_EQ(JsonRecords(&AsIs).Counts(3, 2, 1),
            "{\"summary\": {\"infected\": 3, \"cleaned\": 2, \"failed\": 1}}\n");
  EXPECT_TRUE(JsonRecords(&AsIs).CountsOnStdout());
}

TEST(JsonRecords, PathsOfAnotherCodePageAreConvertedOrKeptAsBytes) {
  const JsonRecords records(&FromCodePage936);
  EXPECT_EQ(records.Record("C:\\\xd2\xb3.htm", Outcome::Found).substr(0, 22),
            "{\"path\": \"C:\\\\页.htm\"");
  // A byte the code page refuses: the raw bytes, in base64.
  EXPECT_EQ(records.Record("C:\\\xd2.htm", Outcome::Found).substr(0, 31),
            "{\"path_base64\": \"Qzpc0i5odG0=\",");
}

}  // namespace
}  // namespace pagescour::cli
