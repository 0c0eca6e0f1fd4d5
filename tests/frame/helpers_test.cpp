// The request guard and the text helpers, as tables of cases.
#include "frame/helpers.h"

#include <gtest/gtest.h>

#include "frame/page_object.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"
#include "tests/support/harness.h"

namespace qv::frame {
namespace {

using testing::HarnessOptions;
using testing::PageHarness;
using vb::Variant;

// Drives the request guard and the text helpers through a small page class and compares the body,
// the returned values, the rewritten arguments and the log lines with what is expected. Block 1
// uses the guard as a condition, while block 2 stores its raw result in a field, so both its
// output and its return value can be seen. The helper tests call by name through the page's
// dispatch, which needs the page created in the harness first. One test builds the page without a
// server context to see where a helper stops.
const PageClass kHelpers({
    .class_name = "Class9111",
    .page_path = "\\admin\\frametest\\helpers.asp",
    .fields = Fields("result"),
    .blocks = {{1,
                [](PageObject& p) {
                  // The guard writes the refusal itself, so a refused request leaves only that
                  // message in the body and the block adds nothing.
                  if (RequestIsClean()) Response().Write(Variant("clean"));
                }},
               {2, [](PageObject& p) { p.field("result") = RequestHasNoSqlWords(); }}},
    .helpers = {helpers::kReplaceText, helpers::kCheckStr, helpers::kChkrequest, helpers::kFormatDate,
                helpers::kDangerEncode},
});
QV_PAGE_CLASS(kHelpers);

HarnessOptions NoSchema() {
  HarnessOptions o;
  o.build_schema = false;
  return o;
}

// Query and form are given URL-encoded, as they would arrive. An empty form string means that no
// form is set for the request at all.
struct GuardCase {
  const char* query;
  const char* form;
  bool refused;
  const char* why;
};

// Values are decoded and lower-cased, then searched for the words anywhere inside them: "Country"
// becomes "country", which holds "count". Each value is searched on its own, and the keys are left
// out.
TEST(RequestGuard, RefusesEveryValueHoldingAWordOfItsList) {
  const GuardCase cases[] = {
      {"", "", false, "nothing to test"},
      {"id=12", "", false, "a plain number"},
      {"select=1", "", false, "keys are not tested"},
      {"q=Standard", "", true, "'and' inside a word"},
      {"q=Country", "", true, "'count' inside a word"},
      {"q=discount", "", true, "'count'"},
      {"q=selected", "", true, "'select'"},
      {"q=it%27s", "", true, "the apostrophe"},
      {"q=100%25", "", true, "'%'"},
      {"q=a%26nbsp%3Bb", "", true, "the ';' of an entity"},
      {"q=%EF%BC%9B", "", false, "the full-width semicolon is not ';'"},
      {"q=f(x)", "", true, "parentheses"},
      {"q=2*3", "", true, "'*'"},
      {"q=DECLARE", "", true, "upper case is lower-cased first"},
      {"q=xyzMiD", "", true, "a word that ends the value, in mixed case"},
      {"q=trunc&r=updat&s=ma", "", false, "words cut off by the end of the value"},
      {"q=%C3%80nd", "", false, "a non-ASCII letter is no 'a'"},
      {"a=1&b=2", "", false, "several clean values"},
      {"", "name=Mid%20Street", true, "form values are tested too"},
      {"", "title=hello", false, "a clean form"},
      {"", "x=%zz", true, "a form that cannot be read counts as a hit"},
  };
  for (const GuardCase& c : cases) {
    // Body and log collect over the life of a harness, so each case takes a new one and starts
    // with both empty.
    PageHarness h(NoSchema());
    h.Query(c.query);
    if (*c.form) h.Form(c.form);
    h.Create("Class9111");
    EXPECT_TRUE(h.RunBlock(1));
    EXPECT_EQ(h.Body(), c.refused ? "请勿输入非法字符！" : "clean") << c.why;
    EXPECT_TRUE(h.ErrorLog().empty()) << c.why;
  }
}

TEST(RequestGuard, WritesItsMessageOncePerCallAndReturnsEmpty) {
  PageHarness h(NoSchema());
  // Two of the three values are refused, yet one call writes one message. Running the block twice
  // therefore gives two messages, not four.
  h.Query("a=1&b=select&c=and");
  h.Create("Class9111");
  h.RunBlock(2);
  // A refusal gives Empty rather than False, and a clean request gives True. Both refusals count
  // as false in a condition, so only the stored value shows the difference.
  EXPECT_TRUE(h.FieldValue("result").is_empty());
  h.RunBlock(2);
  EXPECT_EQ(h.Body(), "请勿输入非法字符！请勿输入非法字符！");

  PageHarness clean(NoSchema());
  clean.Query("id=3");
  clean.Create("Class9111");
  clean.RunBlock(2);
  EXPECT_TRUE(clean.FieldValue("result").as_bool());
  EXPECT_EQ(clean.Body(), "");
}

// Runs one helper through the page's dispatch, as the host does, and returns its result with
// the argument as it came back.
struct Call {
  Variant result;
  HelperArgs args;
};
// The arguments move into the returned struct before the call, and the helper gets that stored
// copy by reference. What it rewrites is therefore visible to the test, while the caller's own
// table row stays unchanged.
Call Invoke(PageHarness& h, std::string_view helper, HelperArgs args) {
  Call c{Variant(), std::move(args)};
  c.result = h.Page().CallHelper(helper, c.args);
  return c;
}

// Outer spaces go, a quote is doubled, and ';' and "--" turn into full-width signs before the HTML
// encoding. Were ';' replaced afterwards, the entity "&lt;" would lose its own semicolon. Pairs of
// dashes are taken from the left, so "a---b" gives the long dash followed by one '-'.
TEST(ReplaceText, CleansForStoringAndRewritesTheArgument) {
  struct Case {
    Variant in;
    const char* out;
  };
  const Case cases[] = {
      {Variant("  it's a<b>  "), "it''s a&lt;b&gt;"},
      {Variant("x;--y"), "x；—y"},
      {Variant("a---b"), "a—-b"},
      {Variant("say \"hi\" & bye"), "say &quot;hi&quot; &amp; bye"},
      {Variant("中文　全角"), "中文　全角"},
      {Variant(42), "42"},
      {Variant(), ""},
  };
  PageHarness h(NoSchema());
  h.Create("Class9111");
  for (const Case& c : cases) {
    Call r = Invoke(h, "Replace_Text", {c.in});
    EXPECT_EQ(r.result.Text(), c.out) << c.in.Text();
    EXPECT_EQ(r.args[0].Text(), c.out) << "the argument holds the cleaned text";
  }
  // Null splits the two outcomes: the result is an empty string, while the argument is not
  // overwritten with it.
  Call null = Invoke(h, "Replace_Text", {Variant::Null()});
  EXPECT_EQ(null.result.Text(), "");
  EXPECT_TRUE(null.result.is_string());
  EXPECT_TRUE(null.args[0].is_null()) << "Null stays Null";
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST(ReplaceText, WithoutServerItKeepsThePartDoneAndReturnsEmpty) {
  PageHarness h(NoSchema());
  // The current page goes first and the call context after it, so the page created next finds no
  // server objects to take over.
  ReleaseCurrentPageObject();
  ClearCallContext();
  PageObjectRef p = CreatePageObject(kHelpers);
  Variant text(" it's;-- ");
  // The direct call passes the variable itself. Trimming, quote doubling and the two sign
  // replacements are finished when the encoding asks for the missing object, so " it's;-- " is
  // left as "it''s；—" although the result is Empty.
  Variant r = Replace_Text(*p, text);
  EXPECT_TRUE(r.is_empty());
  EXPECT_EQ(text.Text(), "it''s；—");
  EXPECT_EQ(h.ErrorLogTexts(),
            (std::vector<std::string>{"\\admin\\frametest\\helpers.asp, Replace_Text: Object required"}));
  ReleaseCurrentPageObject();
}

// Each removal is a single pass over what the previous one left: "-;-x" loses its ';', becomes
// "--x" and then "x". "---" loses one pair and keeps the last '-', since the text is not searched
// again from the start.
TEST(CheckStr, StripsQuoteSemicolonAndDoubleDashInThatOrder) {
  struct Case {
    Variant in;
    const char* out;
  };
  const Case cases[] = {
      {Variant("a-'-b"), "ab"},  // removing the quote joins a "--", removed in turn
      {Variant("-;-x"), "x"},
      {Variant("---"), "-"},
      {Variant("it's; fine"), "its fine"},
      {Variant::Null(), ""},
      {Variant(), ""},
      {Variant("plain 文字"), "plain 文字"},
      {Variant("a-b"), "a-b"},
      {Variant(int32_t{12}), "12"},
  };
  PageHarness h(NoSchema());
  h.Create("Class9111");
  for (const Case& c : cases) {
    Call r = Invoke(h, "checkStr", {c.in});
    EXPECT_EQ(r.result.Text(), c.out) << c.in.Text();
    // The type is compared as well as the text, because a number turned into a string would still
    // read the same.
    EXPECT_EQ(r.args[0].type(), c.in.type()) << "the argument is left alone";
    EXPECT_EQ(r.args[0].Text(), c.in.Text());
  }
}

// Spaces around a number are accepted, but spaces alone are not a value. Null and Empty give False
// without an error, which the empty log confirms.
TEST(Chkrequest, IsTrueForPresentNumericValuesOnly) {
  struct Case {
    Variant in;
    bool out;
  };
  const Case cases[] = {
      {Variant(" 7 "), true},  {Variant("12a"), false},  {Variant(""), false},
      {Variant("   "), false}, {Variant::Null(), false}, {Variant(), false},
      {Variant(3.5), true},    {Variant("-2"), true},    {Variant("abc"), false},
  };
  PageHarness h(NoSchema());
  h.Create("Class9111");
  for (const Case& c : cases) {
    Call r = Invoke(h, "Chkrequest", {c.in});
    EXPECT_EQ(r.result.type(), vb::VarType::Boolean);
    EXPECT_EQ(r.result.as_bool(), c.out) << c.in.Text();
  }
  EXPECT_TRUE(h.ErrorLog().empty());
  // A value without a text form fails: one line, False.
  Call list = Invoke(h, "Chkrequest", {Variant(std::vector<Variant>{Variant(1)})});
  EXPECT_FALSE(list.result.as_bool());
  EXPECT_EQ(h.ErrorLogTexts().size(), 1u);
}

// A style outside 1 to 4, or one that is Empty or Null, gives Empty and no log line. Only month
// and day are padded, so year 100 stays "100". An Empty date counts as day zero, 1899-12-30, while
// a Null date leaves just the separators of the style.
TEST(FormatDate, WritesTheFourStylesWithTwoDigitMonthAndDay) {
  const Variant dec9(vb::MakeDate(2008, 12, 9));
  const Variant may1(vb::MakeDate(2008, 5, 1));
  struct Case {
    Variant dt;
    Variant tp;
    Variant out;
  };
  const Case cases[] = {
      {may1, Variant(1), Variant("2008年05月01日")},
      {may1, Variant(2), Variant("2008/05/01")},
      {may1, Variant(3), Variant("05/01")},
      {may1, Variant(4), Variant("2008\\05\\01")},
      {dec9, Variant(3), Variant("12/09")},
      {dec9, Variant("2"), Variant("2008/12/09")},
      {dec9, Variant(5), Variant()},
      {dec9, Variant(0), Variant()},
      {dec9, Variant(), Variant()},
      {dec9, Variant::Null(), Variant()},
      {Variant("2008-5-1"), Variant(2), Variant("2008/05/01")},
      {Variant(vb::MakeDate(100, 1, 2)), Variant(2), Variant("100/01/02")},
      {Variant(vb::MakeDate(9999, 12, 31, 23, 59, 59)), Variant(1), Variant("9999年12月31日")},
      {Variant(vb::MakeDate(2008, 10, 10, 12, 0, 0)), Variant(4), Variant("2008\\10\\10")},
      {Variant(), Variant(2), Variant("1899/12/30")},
      {Variant::Null(), Variant(1), Variant("年月日")},
      {Variant::Null(), Variant(2), Variant("//")},
      {Variant::Null(), Variant(3), Variant("/")},
      {Variant::Null(), Variant(4), Variant("\\\\")},
  };
  PageHarness h(NoSchema());
  h.Create("Class9111");
  for (const Case& c : cases) {
    Call r = Invoke(h, "FormatDate", {c.dt, c.tp});
    // Empty and an empty string have the same text, so the type has to be compared too.
    EXPECT_EQ(r.result.type(), c.out.type()) << c.dt.Text() << " / " << c.tp.Text();
    EXPECT_EQ(r.result.Text(), c.out.Text()) << c.dt.Text() << " / " << c.tp.Text();
  }
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST(FormatDate, TheInPlaceTextOfADateIsTheHelpersText) {
  PageHarness h(NoSchema());
  h.Create("Class9111");
  const Variant dates[] = {Variant(vb::MakeDate(2008, 5, 1)), Variant(vb::MakeDate(2008, 12, 9)),
                           Variant(vb::MakeDate(100, 1, 2)), Variant(vb::MakeDate(9999, 12, 31, 23, 59, 59))};
  for (const Variant& dt : dates) {
    // Styles 0 and 5 lie just outside the valid range on either side, where the function must
    // report false and add nothing.
    for (int style = 0; style <= 5; ++style) {
      std::string out = "<td>";
      const bool written = AppendFormatDate(out, dt, style);
      const Variant helper = Invoke(h, "FormatDate", {dt, Variant(static_cast<int16_t>(style))}).result;
      EXPECT_EQ(written, style >= 1 && style <= 4) << dt.Text() << " / " << style;
      EXPECT_EQ(written, helper.is_string()) << dt.Text() << " / " << style;
      // The text must be appended behind what the buffer already holds, so the opening "<td>" has
      // to survive in every case.
      EXPECT_EQ(out, "<td>" + helper.Text()) << dt.Text() << " / " << style;
    }
  }
  // Any value that is no Date is left to the helper: nothing is written.
  for (const Variant& other : {Variant("2008-5-1"), Variant::Null(), Variant(), Variant(39569)}) {
    // The number 39569 is the serial of 2008-05-01 and the string names the same day, yet neither
    // is converted here: only the type Date is accepted.
    std::string out = "<td>";
    EXPECT_FALSE(AppendFormatDate(out, other, 2)) << other.Text();
    EXPECT_EQ(out, "<td>");
  }
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST(FormatDate, AValueThatIsNoDateOrNoStyleLogsAndGivesEmpty) {
  PageHarness h(NoSchema());
  h.Create("Class9111");
  // Text that is no date and text that is no number as a style fail alike, each with one log line.
  // This differs from a numeric style out of range, which gives Empty silently.
  EXPECT_TRUE(Invoke(h, "FormatDate", {Variant("abc"), Variant(1)}).result.is_empty());
  EXPECT_TRUE(Invoke(h, "FormatDate", {Variant(vb::MakeDate(2008, 1, 1)), Variant("x")}).result.is_empty());
  EXPECT_EQ(h.ErrorLogTexts(),
            (std::vector<std::string>{"\\admin\\frametest\\helpers.asp, FormatDate: Type mismatch",
                                      "\\admin\\frametest\\helpers.asp, FormatDate: Type mismatch"}));
}

TEST(DangerEncode, FlattensAndRewritesTheArgument) {
  PageHarness h(NoSchema());
  h.Create("Class9111");
  // The line break is dropped, the outer space trimmed and the single quote turned into a double
  // one, leaving three characters. Breaks are removed with nothing in their place, so "line1" and
  // "line2" run together below.
  Call r = Invoke(h, "DangerEncode", {Variant(" a'b\r\n")});
  EXPECT_EQ(r.result.Text(), "a\"b");
  EXPECT_EQ(r.args[0].Text(), "a\"b");
  Call multi = Invoke(h, "DangerEncode", {Variant("line1\r\nline2\n'x'")});
  EXPECT_EQ(multi.result.Text(), "line1line2\"x\"");
  Call null = Invoke(h, "DangerEncode", {Variant::Null()});
  // Null gives Empty here, unlike Replace_Text, which returns an empty string for it.
  EXPECT_TRUE(null.result.is_empty());
  EXPECT_TRUE(null.args[0].is_null());
}

}  // namespace
}  // namespace qv::frame
