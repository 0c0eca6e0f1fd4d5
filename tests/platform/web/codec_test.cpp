// URL and HTML codecs: the cases that break pages (UTF-8 text, "+", broken escapes, the
// characters HTMLEncode must leave alone).
#include "platform/web/codec.h"

#include <gtest/gtest.h>

namespace qv::web {
namespace {

TEST(UrlDecode, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"a+b", "a b"},  // "+" is a space
      {"a%20b", "a b"},
      {"%2B", "+"},                    // an encoded plus stays a plus
      {"%E4%B8%AD%E6%96%87", "中文"},  // UTF-8 bytes
      {"%e4%b8%ad", "中"},             // lower-case hex
      {"中文", "中文"},                // raw UTF-8 passes
      {"100%", "100%"},                // broken escapes stay literal
      {"%zz1", "%zz1"},
      {"%4", "%4"},
      {"%FF", "\xEF\xBF\xBD"},                 // a lone byte that is not UTF-8 becomes U+FFFD
      {"%E4%B8", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a cut sequence too
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong form of "/"
  };
  for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
  EXPECT_EQ(UrlDecode("%00"), std::string("\0", 1));
}

// The decoder of an address's path: "+" is itself, malformed escapes stay literally, and the
// bytes come back as sent (a file name need not be UTF-8).
TEST(PercentDecode, PathsAndForms) {
  struct Case {
    std::string in, path, form;
  } cases[] = {
      {"/a+b.jpg", "/a+b.jpg", "/a b.jpg"},
      {"/a%20b", "/a b", "/a b"},
      {"/a%2Bb", "/a+b", "/a+b"},
      {"/%e4%b8%ad", "/中", "/中"},  // either case of hex digit
      {"/%FF", "/\xFF", "/\xFF"},    // not UTF-8: kept, not repaired
      {"/a%", "/a%", "/a%"},         // malformed escapes stay as written
      {"/a%4", "/a%4", "/a%4"},
      {"/a%zz", "/a%zz", "/a%zz"},
      {"/%%41", "/%A", "/%A"},
      {"/%41", "/A", "/A"},  // an escape that ends the text
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentDecode(c.in, Plus::kLiteral), c.path) << c.in;
    EXPECT_EQ(PercentDecode(c.in, Plus::kSpace), c.form) << c.in;
  }
  EXPECT_EQ(UrlDecode("/%FF+"), "/\xEF\xBF\xBD ");  // the form decoder repairs what is not UTF-8
}

// Text with nothing to decode comes back as it is, unless its bytes are not UTF-8: those are
// repaired as after an escape, by the lenient decoder and the query-string parser alike.
TEST(UrlDecode, TextWithoutEscapesIsStillRepaired) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain-text_1.asp", "plain-text_1.asp"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xE4\xB8z", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},  // a cut sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong "/"
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},              // raw UTF-8 stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
    EXPECT_EQ(ParseQueryString("k=" + c.in + "&" + c.in + "=v").ItemText("k"), c.out) << c.in;
    EXPECT_EQ(ParseQueryString("k=" + c.in + "&" + c.in + "=v").ItemText(c.out), "v") << c.in;
    EXPECT_EQ(PercentDecode(c.in, Plus::kLiteral), c.in) << c.in;  // the path's bytes as sent
  }
  EXPECT_EQ(PercentDecode("/a+b", Plus::kLiteral), "/a+b");
  EXPECT_EQ(PercentDecode("a+b", Plus::kSpace), "a b");  // a "+" alone is decoded too
}

TEST(UrlDecodeStrict, RefusesWhatTheLenientFormRepairs) {
  for (const char* bad : {"100%", "%zz", "%4", "%FF", "%E4%B8", "%C0%AF", "%ED%A0%80"}) {
    EXPECT_FALSE(UrlDecodeStrict(bad).has_value()) << bad;
  }
  EXPECT_EQ(UrlDecodeStrict("a+b%E4%B8%AD").value(), "a b中");
}

TEST(UrlEncode, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},  // unreserved characters are kept
      {"a b", "a+b"},
      {"a+b", "a%2Bb"},
      {"&=?/#%'\"", "%26%3D%3F%2F%23%25%27%22"},
      {"中", "%E4%B8%AD"},  // UTF-8 bytes, upper-case hex
      {"\r\n", "%0D%0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

TEST(UrlEncode, RoundTripsThroughDecode) {
  for (const char* s : {"a b+c", "中文 & 英文", "100% ok?", "k=v&x=y"}) {
    EXPECT_EQ(UrlDecode(UrlEncode(s)), s);
  }
}

TEST(HtmlEncode, OnlyFourCharactersChange) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"a & b", "a &amp; b"},
      {"<b>", "&lt;b&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it's"},        // the apostrophe stays
      {"&amp;", "&amp;amp;"},  // no double-decoding guess
      {"中文©é", "中文©é"},    // non-ASCII unchanged
      {"\t\r\n", "\t\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlEncode(c.in), c.out) << c.in;
}

TEST(HtmlEscape, AlsoTheApostrophe) {
  EXPECT_EQ(HtmlEscape("<a href='x' title=\"y\">&"), "&lt;a href=&#39;x&#39; title=&quot;y&quot;&gt;&amp;");
  EXPECT_EQ(HtmlEscape("中文"), "中文");
}

TEST(ServerVariableName, OfHeaders) {
  EXPECT_EQ(ServerVariableNameOfHeader("User-Agent"), "HTTP_USER_AGENT");
  EXPECT_EQ(ServerVariableNameOfHeader("referer"), "HTTP_REFERER");
  EXPECT_EQ(ServerVariableNameOfHeader("Host"), "HTTP_HOST");
}

TEST(KeyedCookieValue, BuildsAndReadsBack) {
  const std::string raw = MakeKeyedCookieValue({{"masterflag", "01,12 3"}, {"名字", "a&b=c"}});
  EXPECT_EQ(raw, "masterflag=01%2C12+3&%E5%90%8D%E5%AD%97=a%26b%3Dc");
  EXPECT_EQ(KeyedCookieValue(raw, "MASTERFLAG").value(), "01,12 3");
  EXPECT_EQ(KeyedCookieValue(raw, "名字").value(), "a&b=c");
  EXPECT_FALSE(KeyedCookieValue(raw, "other").has_value());
}

}  // namespace
}  // namespace qv::web
