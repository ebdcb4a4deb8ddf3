// UTF-8 in the engine, UTF-16 units at the Windows system's edge: every name goes both ways
// unchanged, and no two spellings name one file.
#include <gtest/gtest.h>

#include "engine/fs/WideText.h"

namespace pagescour::fs {
namespace {

TEST(WideText, EveryNameGoesToTheSystemAndBackUnchanged) {
  struct Case {
    const char* name;
    std::string text;
    std::u16string units;
  };
  const Case cases[] = {
      {"empty", "", u""},
      {"ascii", "a.htm", u"a.htm"},
      {"chinese", "\xe9\xa1\xb5.htm", u"\u9875.htm"},
      {"japanese", "\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8", u"\u30da\u30fc\u30b8"},
      {"korean", "\xed\x8e\x98\xec\x9d\xb4\xec\xa7\x80", u"\ud398\uc774\uc9c0"},
      {"emoji, a surrogate pair", "\xf0\x9f\x98\x80.htm", u"\U0001F600.htm"},
      {"two bytes", "\xc3\xa9", u"\u00e9"},
      {"last code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
      {"lone high surrogate", "a\xed\xa0\x80z", std::u16string(u"a") + char16_t(0xD800) + u"z"},
      {"lone low surrogate", "\xed\xbf\xbf", std::u16string(1, char16_t(0xDFFF))},
      {"low before high", "\xed\xb0\x80\xed\xa0\x80", {char16_t(0xDC00), char16_t(0xD800)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideFromUtf8(c.text), c.units) << c.name;
    EXPECT_EQ(Utf8FromWide(c.units), c.text) << c.name;
  }
}

TEST(WideText, BytesThatAreNoSuchTextReachNoName) {
  const std::string refused[] = {
      "\x80",                      // a continuation alone
      "\xe9\xa1",                  // cut short
      "\xc0\xaf",                  // overlong "/"
      "\xe0\x80\xaf",              // overlong "/" in three bytes
      "\xf4\x90\x80\x80",          // past U+10FFFF
      "\xff",                      // in no sequence
      "\xed\xa0\xbd\xed\xb8\x80",  // a pair spelled apart: the four-byte form names it
      "\xc4\xe3",                  // code page 936 bytes, not UTF-8
  };
  for (const std::string& text : refused) EXPECT_FALSE(WideFromUtf8(text)) << text;
}

}  // namespace
}  // namespace pagescour::fs
