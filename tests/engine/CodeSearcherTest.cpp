#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/match/CodeSearcher.h"

namespace pagescour {
namespace {

std::int64_t Reference(const std::string& data, const std::string& code) {
  if (code.empty()) return -1;
  const std::size_t at = data.find(code);
  return at == std::string::npos ? -1 : static_cast<std::int64_t>(at);
}

// Small alphabets make partial matches and anchor hits without a whole match common, which
// is where a candidate filter goes wrong.
TEST(CodeSearcher, AgreesWithThePlainSearchOnRandomData) {
  std::mt19937 random(20261215);
  const std::string alphabets[] = {"ab", "abc", std::string("<>\0\xff", 4), "<script> =\"/"};
  for (const std::string& alphabet : alphabets) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    auto text = [&](std::size_t length) {
      std::string s;
      for (std::size_t i = 0; i < length; ++i) s += alphabet[pick(random)];
      return s;
    };
    for (int round = 0; round < 3000; ++round) {
      const std::string code = text(1 + random() % 12);
      const std::string data = text(random() % 90);
      ASSERT_EQ(CodeSearcher(code).Find(data.data(), data.size()), Reference(data, code))
          << "code '" << code << "' data '" << data << "'";
    }
  }
}

TEST(CodeSearcher, EdgesOfTheData) {
  const std::string code = "<iframe src=x>";
  const std::string filler(100, '.');
  const CodeSearcher searcher(code);
  for (std::size_t at = 0; at + code.size() <= filler.size(); ++at) {
    std::string data = filler;
    data.replace(at, code.size(), code);
    EXPECT_EQ(searcher.Find(data.data(), data.size()), static_cast<std::int64_t>(at));
    // Cut the data right through the match: no match may reach past the end.
    EXPECT_EQ(searcher.Find(data.data(), at + code.size() - 1), -1);
  }
  EXPECT_EQ(CodeSearcher("").Find("abc", 3), -1);
  EXPECT_EQ(searcher.Find("", 0), -1);
}

}  // namespace
}  // namespace pagescour
