// Tests of the web layer's random tokens and its constant-time comparison.
#include "platform/web/secrets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qv::web {
namespace {

TEST(Secrets, RandomTokensAreHexOfTheAskedLengthAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string token = RandomHex(16);
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(RandomBytes(0), "");
  EXPECT_EQ(RandomBytes(100000).size(), 100000u);
  EXPECT_EQ(ToHex(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
}

TEST(Secrets, ConstantTimeEqualsComparesWholeTexts) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"0123456789abcdef", "0123456789abcdef", true},
      {"0123456789abcdef", "1123456789abcdef", false},  // first byte differs
      {"0123456789abcdef", "0123456789abcdee", false},  // last byte differs
      {"abc", "ab", false},                             // a prefix is not equal
      {"ab", "abc", false},
      {"", "x", false},
      {"", "", true},
      {std::string("a\0b", 3), std::string("a\0c", 3), false},  // bytes after a NUL count
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConstantTimeEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  // Long texts are compared in steps of several bytes with a byte-wise tail: a single differing
  // byte in any step or in the tail, and each length of tail, must be seen.
  for (std::size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 1203u}) {
    const std::string text(length, 'k');
    EXPECT_TRUE(ConstantTimeEquals(text, text)) << length;
    for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      std::string other = text;
      other[at] = static_cast<char>('k' ^ 0x80);
      EXPECT_FALSE(ConstantTimeEquals(text, other)) << length << " at " << at;
    }
  }
}

}  // namespace
}  // namespace qv::web
