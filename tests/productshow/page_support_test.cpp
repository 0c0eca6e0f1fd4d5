// The member values the product pages make safe: member text for the label engine's fields and
// addresses in unquoted attributes, whichever way the caller hands them in.
#include "productshow/page_support.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "labels/escape.h"

namespace qv::pages::productshow {
namespace {

// A text with nothing to rewrite comes back as it is; anything DisplayEscape or LabelSafe
// rewrites is rewritten as the two of them do, from a view and from a text given up alike.
TEST(MemberTextTest, RewritesWhatTheEscapesRewriteAndKeepsTheRest) {
  struct Case {
    std::string_view text, shown;
  } cases[] = {
      {"", ""},
      {"深圳测试电子有限公司 Ltd.", "深圳测试电子有限公司 Ltd."},
      {"a&b", "a&amp;b"},
      {"&amp; &#39; kept", "&amp; &#39; kept"},
      {"<i>\"x\"</i>", "&lt;i&gt;&quot;x&quot;&lt;/i&gt;"},
      {"{Qv_sort_all}", "&#123;Qv_sort_all&#125;"},
      {"it's", "it's"},
      {"末尾}", "末尾&#125;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(c.shown, labels::LabelSafe(labels::DisplayEscape(c.text)));
    EXPECT_EQ(MemberText(c.text), c.shown);
    EXPECT_EQ(MemberText(std::string(c.text)), c.shown);
  }
}

// An address escaped once serves both a quoted attribute and, encoded, an unquoted one.
TEST(UnquotedUrlTest, FromAnEscapedAddressAsFromTheAddress) {
  for (std::string_view url : {"/company/cardtest", "/a b\tc`d", "/x\" onmouseover=\"alert(1)", " http://h/ a ",
                               "javascript:alert(1)", "java\tscript:alert(1)", "/a>b", ""}) {
    SCOPED_TRACE(std::string(url));
    EXPECT_EQ(UnquotedEscapedUrl(labels::UrlAttribute(url)), UnquotedUrl(url));
    // Written quoted into a buffer, then unquoted from the buffer's own copy.
    std::string buffer = "<a href=\"";
    const size_t at = buffer.size();
    labels::AppendUrlAttribute(buffer, url);
    const size_t size = buffer.size() - at;
    buffer += "\">";
    AppendUnquotedEscapedUrl(buffer, at, size);
    EXPECT_EQ(buffer, "<a href=\"" + labels::UrlAttribute(url) + "\">" + UnquotedUrl(url));
  }
  EXPECT_EQ(UnquotedUrl("/a b\tc`d"), "/a%20bc%60d");  // the tab goes, as a control character
  EXPECT_EQ(UnquotedUrl("/plain"), "/plain");
}

TEST(PictureNameTest, PlainNamesOnly) {
  struct Case {
    Variant value;
    std::string_view name;
  } cases[] = {
      {Variant("p_2008-07.jpg"), "p_2008-07.jpg"},
      {Variant("nopicture.gif"), ""},
      {Variant(""), ""},
      {Variant::Null(), ""},
      {Variant("../etc/passwd"), ""},
      {Variant("a b.jpg"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.Text());
    EXPECT_EQ(PictureName(c.value), c.name);
  }
}

}  // namespace
}  // namespace qv::pages::productshow
