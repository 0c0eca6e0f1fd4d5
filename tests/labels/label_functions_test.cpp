// The label functions: the address table of Qv_href and Qv_hrefnext under each static-page
// setting, the refusal of arguments that are not whole numbers, and the template store's
// custom blocks and style sheets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/fields.h"
#include "labels/label_engine.h"
#include "labels/template_store.h"
#include "tests/support/harness.h"

namespace qv::labels {
namespace {

using frame::testing::PageHarness;
using vb::Variant;

const frame::PageClass& LinkPage() {
  static const frame::PageClass cls({
      .class_name = "LabelLinkPage",
      .page_path = "\\test\\links.asp",
      .fields = frame::Fields(frame::kPrologueFields),
      .helpers = TemplateHelpers(),
  });
  return cls;
}

struct Settings {
  const char* html_off;
  const char* sort_off;
  int column;  // 0 dynamic, 1 details static, 2 all static
};

TEST(LabelFunctionsTest, AddressTable) {
  struct Case {
    const char* label;
    const char* dynamic;         // html_off 0
    const char* details_static;  // html_off 1, Sort_off 0
    const char* all_static;      // html_off 1, Sort_off 1
  };
  const Case cases[] = {
      {"{Qv_href(1,3,0,0,0)}", "list.asp?sortid=3", "list.asp?sortid=3", "3.html"},
      {"{Qv_href(2,0,7,0,0)}", "list.asp?typeid=7", "list.asp?typeid=7", "7.html"},
      {"{Qv_href(2,3,12,0,0)}", "list.asp?sortid=3&typeid=12", "list.asp?sortid=3&typeid=12", "3-12.html"},
      {"{Qv_href(3,3,12,105,0)}", "offerlist.asp?sortid=3&typeid=12&typeid2=105",
       "offerlist.asp?sortid=3&typeid=12&typeid2=105", "3-12-105.html"},
      {"{Qv_href(4,0,7,0,35)}", "detail.asp?typeid=7&ttid=35", "7-35.html", "7-35.html"},
      {"{Qv_href(4,5,12,0,345)}", "detail.asp?sortid=5&typeid=12&typeid2=0&ttid=345", "5-12-0-345.html",
       "5-12-0-345.html"},
      // Names carry the ids in decimal without leading zeros, as the redirects and deletes do.
      {"{Qv_href(4,05,012,0,0345)}", "detail.asp?sortid=5&typeid=12&typeid2=0&ttid=345", "5-12-0-345.html",
       "5-12-0-345.html"},
      {"{Qv_hrefnext(3,3,12,105,0,1)}", "\"offerlist.asp?sortid=3&typeid=12&typeid2=105&page2=1\"",
       "\"offerlist.asp?sortid=3&typeid=12&typeid2=105&page2=1\"", "\"3-12-105.html\""},
      {"{Qv_hrefnext(3,3,12,105,0,4)}", "\"offerlist.asp?sortid=3&typeid=12&typeid2=105&page2=4\"",
       "\"offerlist.asp?sortid=3&typeid=12&typeid2=105&page2=4\"", "\"3-12-105_4.html\""},
      {"{Qv_hrefnext(2,0,7,0,0,2)}", "\"list.asp?typeid=7&page2=2\"", "\"list.asp?typeid=7&page2=2\"",
       "\"7_2.html\""},
      // Refused: unknown kind, ids that are not whole numbers, page 0, a pager of another kind.
      {"{Qv_href(9,1,2,3,4)}", "", "", ""},
      {"{Qv_href(4,a,2,3,4)}", "", "", ""},
      {"{Qv_href(4,1_2,2,3,4)}", "", "", ""},
      {"{Qv_hrefnext(3,3,12,105,0,0)}", "", "", ""},
      {"{Qv_hrefnext(4,3,12,105,9,2)}", "", "", ""},
      {"{Qv_href(4,3,12,105)}", "", "", ""},
  };
  // html_off "2", which the settings page never writes, makes the public pages redirect: the
  // links follow them.
  const Settings settings[] = {{"0", "1", 0}, {"1", "0", 1}, {"1", "1", 2}, {"2", "0", 1}, {"2", "1", 2}};
  for (size_t s = 0; s < std::size(settings); ++s) {
    PageHarness h;
    frame::PageObject& p = h.Create(LinkPage());
    p[frame::f::html_off] = Variant(settings[s].html_off);
    p[frame::f::Sort_off] = Variant(settings[s].sort_off);
    p[frame::f::html_shtml] = Variant("html");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " html_off=" + settings[s].html_off +
                   " Sort_off=" + settings[s].sort_off);
      const int column = settings[s].column;
      const char* want = column == 0 ? c.dynamic : column == 1 ? c.details_static : c.all_static;
      EXPECT_EQ(ExpandTemplate(p, c.label), want);
    }
    // Refused arguments give an empty text without a log line.
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST(LabelFunctionsTest, SwitchesThatAreNotNumbersCountAsOff) {
  PageHarness h;
  frame::PageObject& p = h.Create(LinkPage());
  p[frame::f::html_off] = Variant("");  // the prologue stopped before the settings
  EXPECT_EQ(ExpandTemplate(p, "{Qv_href(4,0,7,0,35)}"), "detail.asp?typeid=7&ttid=35");
  p[frame::f::html_off] = Variant("yes");
  EXPECT_EQ(ExpandTemplate(p, "{Qv_href(4,0,7,0,35)}"), "detail.asp?typeid=7&ttid=35");
}

TEST(LabelFunctionsTest, DirectCallsLogTheirFailures) {
  PageHarness h;
  frame::PageObject& p = h.Create(LinkPage());
  Variant kind("4"), s("x"), t("1"), t2("2"), id("3");
  EXPECT_EQ(Qv_href(p, kind, s, t, t2, id).Text(), "");
  EXPECT_EQ(h.ErrorLogTexts(), std::vector<std::string>{"\\test\\links.asp, Qv_href: Type mismatch"});
}

TEST(LabelFunctionsTest, CustomBlocksAndStyleSheetsComeFromTheStore) {
  PageHarness h;
  h.Exec("update Qv_pelk_Temp set custom20=?, css5=?, custom1=NULL where id=1",
         {Variant("<p>二十</p>"), Variant(".x{color:#333}")});
  frame::PageObject& p = h.Create(LinkPage());
  p[frame::f::conn] = Variant(h.Connect());
  EXPECT_EQ(ExpandTemplate(p, "{Qv_custom(20)}|{Qv_custom(1)}|{Qv_css5}|{Qv_CSS5}"),
            "<p>二十</p>||.x{color:#333}|.x{color:#333}");
  Variant n("20");
  EXPECT_EQ(Qv_custom(p, n).Text(), "<p>二十</p>");
  EXPECT_EQ(StyleSheet(p, 5).Text(), ".x{color:#333}");
  EXPECT_EQ(ReadTemplate(p, "css5").Text(), ".x{color:#333}");
  EXPECT_TRUE(h.ErrorLog().empty());
  // Only template columns can be read.
  EXPECT_THROW(ReadTemplate(p, "id from Qv_User --"), vb::ScriptError);
  EXPECT_THROW(ReadTemplate(p, "emailpass"), vb::ScriptError);
  // Without a connection a style sheet gives nothing.
  p[frame::f::conn] = Variant();
  EXPECT_EQ(ExpandTemplate(p, "[{Qv_css5}]"), "[]");
}

TEST(LabelFunctionsTest, EachBlockAndStyleSheetReadsItsOwnColumn) {
  PageHarness h;
  std::string set, labels, expected;
  std::vector<Variant> values;
  auto add = [&](const std::string& column, const std::string& label) {
    set += (set.empty() ? "" : ", ") + column + "=?";
    values.emplace_back("<" + column + ">");
    labels += label + "|";
    expected += "<" + column + ">|";
  };
  for (int n = 1; n <= 20; ++n) add("custom" + std::to_string(n), "{Qv_custom(" + std::to_string(n) + ")}");
  for (int n = 1; n <= 5; ++n) add("css" + std::to_string(n), "{Qv_css" + std::to_string(n) + "}");
  h.Exec("update Qv_pelk_Temp set " + set + " where id=1", values);
  frame::PageObject& p = h.Create(LinkPage());
  p[frame::f::conn] = Variant(h.Connect());
  EXPECT_EQ(ExpandTemplate(p, labels), expected);
  // A slot named in other capitals is the same column.
  EXPECT_EQ(ReadTemplate(p, "CSS2").Text(), "<css2>");
  EXPECT_EQ(ReadTemplate(p, "Custom_Name20").Text(), ReadTemplate(p, "custom_name20").Text());
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST(LabelFunctionsTest, TemplateStoreHasEveryColumnOnce) {
  PageHarness h({.with_demo = false});
  frame::PageObject& p = h.Create(LinkPage());
  p[frame::f::conn] = Variant(h.Connect());
  for (std::string_view column : kTemplateSlots) {
    SCOPED_TRACE(std::string(column));
    EXPECT_EQ(ReadTemplate(p, column).Text(), "");  // the installed row, every slot empty
  }
  EXPECT_EQ(h.Scalar("select count(*) from Qv_pelk_Temp").Text(), "1");
}

}  // namespace
}  // namespace qv::labels
