// The label engine on a test page class: the expansion rules as one table of templates, the
// replacement rule against a plain reference on generated texts, the engine's methods as a page
// calls them, and the failure rules.
#include "labels/label_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "frame/fields.h"
#include "labels/internal.h"
#include "platform/ado/ado.h"
#include "platform/ado/testing.h"
#include "platform/regexp/regex.h"
#include "platform/vb/functions.h"
#include "tests/support/harness.h"

namespace qv::labels {
namespace {

using frame::testing::PageHarness;
using vb::Variant;

const frame::PageClass& TemplatePage() {
  static const frame::PageClass cls({
      .class_name = "LabelTestPage",
      .page_path = "\\test\\labels.asp",
      .fields =
          frame::Fields(frame::kPrologueFields, "pencat", "Qv_L_SORT", "Qv_two", "Qv_self", "Qv_obj", "Qv_css2",
                        "Qv_num", "Qv_a", "Qv_b", "Qv_c", "Qv_d", "Qv_e", "Qv_long_name_of_a_fieldpq"),
      .helpers = TemplateHelpers(),
  });
  return cls;
}

// A page whose own Qv_custom takes no arguments and tells that it was called.
const frame::PageClass& ProbePage() {
  static const frame::PageClass cls({
      .class_name = "LabelProbePage",
      .page_path = "\\test\\probe.asp",
      .fields = frame::Fields(frame::kPrologueFields),
      .helpers = Helpers(EngineHelpers(), frame::Helper{"Qv_custom",
                                                        {},
                                                        [](frame::PageObject&, frame::HelperArgs&, Variant& r) {
                                                          r = Variant("called with none");
                                                        }}),
  });
  return cls;
}

// A page whose own Qv_custom turns the static pages on: links after it address the copies.
const frame::PageClass& SwitchingPage() {
  static const frame::PageClass cls({
      .class_name = "LabelSwitchingPage",
      .page_path = "\\test\\switching.asp",
      .fields = frame::Fields(frame::kPrologueFields),
      .helpers = Helpers(EngineHelpers(), frame::Helper{"Qv_custom",
                                                        {"n"},
                                                        [](frame::PageObject& p, frame::HelperArgs&, Variant& r) {
                                                          p[frame::f::html_off] = Variant("1");
                                                          r = Variant("on");
                                                        }}),
  });
  return cls;
}

// A page whose own Qv_custom rewrites the template's field and the field Qv_b: a pass then runs
// on while the text it began on and a value it brought in change.
const frame::PageClass& RewritingPage() {
  static const frame::PageClass cls({
      .class_name = "LabelRewritingPage",
      .page_path = "\\test\\rewriting.asp",
      .fields = frame::Fields(frame::kPrologueFields, "pencat", "Qv_a", "Qv_b"),
      .helpers = Helpers(EngineHelpers(), frame::Helper{"Qv_custom",
                                                        {"n"},
                                                        [](frame::PageObject& p, frame::HelperArgs&, Variant& r) {
                                                          p.field("pencat") = Variant(std::string(300, 'x'));
                                                          p.field("Qv_b") = Variant(std::string(300, 'y'));
                                                          r = Variant("<own>");
                                                        }}),
  });
  return cls;
}

// A page whose own Qv_custom expands a template of its own: an expansion runs within a label of
// another, whose steps are still open.
const frame::PageClass& NestingPage() {
  static const frame::PageClass cls({
      .class_name = "LabelNestingPage",
      .page_path = "\\test\\nesting.asp",
      .fields = frame::Fields(frame::kPrologueFields, "Qv_a", "Qv_b"),
      .helpers = Helpers(EngineHelpers(), frame::Helper{"Qv_custom",
                                                        {"n"},
                                                        [](frame::PageObject& p, frame::HelperArgs&, Variant& r) {
                                                          r = Variant(
                                                              ExpandTemplate(p, "[{Qv_DFT_head}{Qv_a}{Qv_b}]"));
                                                        }}),
  });
  return cls;
}

class LabelEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_.Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)",
            {Variant("{Qv_DFT_head}"), Variant("<b>{Qv_Web_Url}</b>")});
    h_.Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)",
            {Variant("{Qv_DFT_null}"), Variant::Null()});
    h_.Exec("update Qv_pelk_Temp set css1=?, css2=?, custom2=?, custom3=NULL where id=1",
            {Variant("body{color:red}"), Variant("from the store"), Variant("<div>block {Qv_Web_Url}</div>")});
    frame::PageObject& p = h_.Create(TemplatePage());
    p[frame::f::conn] = Variant(h_.Connect());
    p[frame::f::Qv_Web_Url] = Variant("http://demo.test/");
    p[frame::f::Qv_Myworldname] = Variant("<script>x</script>");
    p.field("Qv_L_SORT") = Variant("<a href='/tradeinfo/trade/{Qv_href(1,3,0,0,0)}'>机械</a>");
    p.field("Qv_two") = Variant("{Qv_L_SORT}");
    p.field("Qv_self") = Variant("{Qv_self}");
    p.field("Qv_obj") = Variant(h_.Connect());
    p.field("Qv_css2") = Variant("field wins");
    p.field("Qv_num") = Variant(int32_t{12345});
  }

  std::string Expand(std::string_view text) { return ExpandTemplate(h_.Page(), text); }

  PageHarness h_;
};

TEST_F(LabelEngineTest, ExpansionRules) {
  const std::string sort_link = "<a href='/tradeinfo/trade/list.asp?sortid=3'>机械</a>";
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"empty template", "", ""},
      {"no labels", "<p>纯文本 {not a label} {Qv_} {Qv_x y}</p>", "<p>纯文本 {not a label} {Qv_} {Qv_x y}</p>"},
      {"value label", "<a href='{Qv_Web_Url}'>", "<a href='http://demo.test/'>"},
      {"rest of the name in another case", "{Qv_WEB_url}", "http://demo.test/"},
      {"prefix in another case is no label", "{qv_Web_Url}{QV_Web_Url}", "{qv_Web_Url}{QV_Web_Url}"},
      {"number in plain digits", "{Qv_num}", "12345"},
      {"unknown value label disappears", "a{Qv_nosuch}b", "ab"},
      {"unknown call label disappears", "a{Qv_nosuch(1,2)}b", "ab"},
      {"value label naming a label function disappears", "a{Qv_href}b", "ab"},
      {"blank after a comma is no label", "{Qv_custom(1, 2)}", "{Qv_custom(1, 2)}"},
      {"trailing comma is no label", "{Qv_custom(1,)}", "{Qv_custom(1,)}"},
      {"negative number is no label", "{Qv_custom(-1)}", "{Qv_custom(-1)}"},
      {"call with a wrong argument count disappears", "a{Qv_custom()}b", "ab"},
      {"custom label with a row, its labels expanded in the same pass", "{Qv_DFT_head}",
       "<b>http://demo.test/</b>"},
      {"custom label with a NULL text", "a{Qv_DFT_null}b", "ab"},
      {"custom label without a row stays", "{Qv_DFT_none}", "{Qv_DFT_none}"},
      {"field with a call label, expanded by the second pass", "{Qv_L_SORT}", sort_link},
      {"label brought in by the second pass stays", "{Qv_two}",
       "<a href='/tradeinfo/trade/{Qv_href(1,3,0,0,0)}'>机械</a>"},
      {"field holding its own label", "[{Qv_self}]", "[{Qv_self}]"},
      {"repeated label everywhere", "{Qv_Web_Url}|{Qv_Web_Url}|{Qv_Web_Url}",
       "http://demo.test/|http://demo.test/|http://demo.test/"},
      {"field without a text form gives nothing", "a{Qv_obj}b", "ab"},
      {"cookie value escaped", "{Qv_Myworldname}", "&lt;script&gt;x&lt;/script&gt;"},
      {"cookie value escaped, its name in another case", "{Qv_MYWORLDname}", "&lt;script&gt;x&lt;/script&gt;"},
      {"style sheet slot", "<style>{Qv_css1}</style>", "<style>body{color:red}</style>"},
      {"a field answers before the slot", "{Qv_css2}", "field wins"},
      {"custom block, its labels expanded by the second pass", "{Qv_custom(2)}",
       "<div>block http://demo.test/</div>"},
      {"label function's name in another case", "{Qv_CUSTOM(2)}", "<div>block http://demo.test/</div>"},
      {"custom block out of range", "a{Qv_custom(21)}b", "ab"},
      {"empty custom block", "a{Qv_custom(3)}b", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Expand(c.in), c.out);
  }
  EXPECT_TRUE(h_.ErrorLog().empty());
}

TEST_F(LabelEngineTest, EmptyParenthesesCallTheFunctionWithNoArguments) {
  frame::PageObject& p = h_.Create(ProbePage());
  EXPECT_EQ(ExpandTemplate(p, "[{Qv_custom()}]"), "[called with none]");
}

TEST_F(LabelEngineTest, LinksFollowSwitchesThatThePagesOwnHelperChanges) {
  frame::PageObject& p = h_.Create(SwitchingPage());
  p[frame::f::html_off] = Variant("0");
  p[frame::f::html_shtml] = Variant("html");
  EXPECT_EQ(ExpandTemplate(p, "{Qv_href(4,0,7,0,35)}|{Qv_custom(1)}|{Qv_href(4,0,7,0,36)}"),
            "detail.asp?typeid=7&ttid=35|on|7-36.html");
}

TEST_F(LabelEngineTest, TheCallersTextHoldsTheFirstPass) {
  Variant text("{Qv_two}");
  Variant result = Yult_HtmlResult(h_.Page(), text);
  EXPECT_EQ(text.Text(), "{Qv_L_SORT}");
  EXPECT_EQ(result.Text(), "<a href='/tradeinfo/trade/{Qv_href(1,3,0,0,0)}'>机械</a>");
}

TEST_F(LabelEngineTest, ATemplateExpandedBeforeIsReadAgainWhenItChanges) {
  // Templates of one size whose labels stand elsewhere or are broken, more of them than a
  // thread keeps, each expanded as a page expands its template and again after the others.
  frame::PageObject& p = h_.Page();
  p.field("Qv_a") = Variant("A");
  p.field("Qv_b") = Variant("B");
  const std::pair<std::string, std::string> cases[] = {
      {"{Qv_a}|{Qv_b}", "A|B"}, {"{Qv_b}|{Qv_a}", "B|A"}, {"{Qv_a}|{Qv_b ", "A|{Qv_b "},
      {"{Qv_a}{Qv_b}|", "AB|"}, {"|{Qv_a}{Qv_b}", "|AB"}, {"{Qv_b}{Qv_b}|", "BB|"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [text, expected] : cases) {
      SCOPED_TRACE(text);
      p.field("pencat") = Variant(text);
      EXPECT_EQ(Yult_HtmlResult(p, p.field("pencat")).Text(), expected);
      EXPECT_EQ(Expand(text), expected);
    }
  }
  EXPECT_TRUE(h_.ErrorLog().empty());
}

TEST_F(LabelEngineTest, ThePagesOwnCodeMayRewriteFieldsTheExpansionRead) {
  // The first pass brings in a call of the page's own Qv_custom and a value label around it; the
  // second replaces the value label, then calls that helper, which replaces the field the first
  // pass wrote and the value just put in: the text reads as the fields stood when read.
  frame::PageObject& p = h_.Create(RewritingPage());
  p.field("Qv_a") = Variant("{Qv_b} before, {Qv_custom(1)}, {Qv_b} after");
  p.field("Qv_b") = Variant("the value of b, long enough");
  p.field("pencat") = Variant("<div class='list'>{Qv_a}</div><p>the template's own tail, long enough</p>");
  Variant result = Yult_HtmlResult(p, p.field("pencat"));
  EXPECT_EQ(result.Text(),
            "<div class='list'>the value of b, long enough before, <own>, the value of b, long enough after</div>"
            "<p>the template's own tail, long enough</p>");
  EXPECT_EQ(p.field("pencat").Text(), std::string(300, 'x'));  // the helper's writes stand
  EXPECT_EQ(p.field("Qv_b").Text(), std::string(300, 'y'));
  EXPECT_TRUE(h_.ErrorLog().empty());
}

TEST_F(LabelEngineTest, ThePagesOwnCodeMayRewriteTheTemplateTheFirstPassReads) {
  // The first pass reads the template where its field holds it; the page's own Qv_custom, which
  // it calls there, replaces that field and a value put in before: the pass's text reads as the
  // template and the value stood when read, and the pass's result is the field's then.
  frame::PageObject& p = h_.Create(RewritingPage());
  p.field("Qv_b") = Variant("the value of b, long enough");
  p.field("pencat") =
      Variant("<p>{Qv_b} first, {Qv_custom(1)} next, {Qv_b} again, and the template's own tail, long enough</p>");
  Variant result = Yult_HtmlResult(p, p.field("pencat"));
  const std::string expected =
      "<p>the value of b, long enough first, <own> next, the value of b, long enough again, and the template's own "
      "tail, long enough</p>";
  EXPECT_EQ(result.Text(), expected);
  EXPECT_EQ(p.field("pencat").Text(), expected);
  EXPECT_EQ(p.field("Qv_b").Text(), std::string(300, 'y'));
  EXPECT_TRUE(h_.ErrorLog().empty());
}

TEST_F(LabelEngineTest, AnExpansionWithinALabelLeavesTheOneAroundItWhole) {
  // Each call of the page's own Qv_custom runs two passes of their own, custom steps included,
  // while the step that called it waits with its text in pieces: that text, the values put in
  // before and the labels after come out as without the inner expansions.
  frame::PageObject& p = h_.Create(NestingPage());
  p[frame::f::conn] = Variant(h_.Connect());
  p[frame::f::Qv_Web_Url] = Variant("http://demo.test/");
  p.field("Qv_a") = Variant("x");
  p.field("Qv_b") = Variant("{Qv_a}");
  const std::string inner = "[<b>http://demo.test/</b>xx]";
  EXPECT_EQ(ExpandTemplate(p, "{Qv_DFT_head}{Qv_a}-{Qv_custom(1)}-{Qv_b}{Qv_custom(2)}, the tail"),
            "<b>http://demo.test/</b>x-" + inner + "-x" + inner + ", the tail");
  EXPECT_EQ(ExpandTemplate(p, "{Qv_custom(1)}{Qv_custom(2)}{Qv_b}"), inner + inner + "x");
  EXPECT_TRUE(h_.ErrorLog().empty());
}

// ---- The replacement rule against a reference ------------------------------------------------

// A text of 1 to `most` tokens, each drawn from `tokens`.
std::string RandomTokens(std::mt19937& rng, const std::vector<std::string>& tokens, unsigned most) {
  std::string text;
  const unsigned n = 1 + rng() % most;
  for (unsigned i = 0; i < n; ++i) text += tokens[rng() % tokens.size()];
  return text;
}

// One step as the rule states it: the match list taken once, then for each match in order every
// occurrence of its text replaced in the text as it stands.
template <class Resolve>
std::string ReferenceStep(std::string text, std::string_view pattern, Resolve resolve) {
  rx::Regex re(pattern, false);
  std::vector<std::string> list;
  for (const rx::Found& m : re.Execute(text, true)) list.emplace_back(m.View(text));
  for (const std::string& label : list) text = vb::Replace(text, label, resolve(label));
  return text;
}

using Named = std::vector<std::pair<std::string, std::string>>;

// One pass by the rule over page fields and stored custom labels: the custom step, then the
// general one; a custom label nobody stored stays, a function label or an unknown field goes.
// Puts `fields` on the page and `stored` among the custom labels.
frame::PageObject& Seed(PageHarness& h, const Named& fields, const Named& stored) {
  frame::PageObject& p = h.Page();
  for (const auto& [name, value] : fields) p.field(name) = Variant(value);
  for (const auto& [name, value] : stored)
    h.Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)", {Variant(name), Variant(value)});
  return p;
}

std::function<std::string(std::string)> ReferencePass(Named fields, Named stored) {
  auto custom = [stored](const std::string& label) {
    for (const auto& [name, value] : stored)
      if (name == label) return value;
    return label;
  };
  auto general = [fields, custom](const std::string& label) -> std::string {
    if (label.rfind("{Qv_DFT_", 0) == 0) return custom(label);
    if (label.find('(') != std::string::npos) return "";
    std::string name = label.substr(1, label.size() - 2);
    for (const auto& [field, value] : fields)
      if (field == name) return value;
    return "";
  };
  return [custom, general](std::string text) {
    text = ReferenceStep(std::move(text), kCustomLabelPattern, custom);
    return ReferenceStep(std::move(text), kLabelPattern, general);
  };
}

TEST_F(LabelEngineTest, ReplacementRuleMatchesThePlainReplaceLoop) {
  // Fields and stored texts that bring in braces, halves of labels and labels of both steps.
  const Named fields = {
      {"Qv_a", "{Qv_b}"}, {"Qv_b", "x}"}, {"Qv_c", "{Qv_"}, {"Qv_d", "{Qv_a}{Qv_DFT_k}"}, {"Qv_e", ""}};
  const Named stored = {{"{Qv_DFT_k}", "{Qv_a}"}, {"{Qv_DFT_m}", "{Qv_DFT_m}{Qv_b}"}, {"{Qv_DFT_n}", "}{"}};
  Seed(h_, fields, stored);
  const auto pass = ReferencePass(fields, stored);
  const std::vector<std::string> tokens = {"{Qv_a}",     "{Qv_b}",     "{Qv_c}",     "{Qv_d}",     "{Qv_e}",
                                           "{Qv_DFT_k}", "{Qv_DFT_m}", "{Qv_DFT_n}", "{Qv_DFT_z}", "{",
                                           "}",          "{Qv_",       "a",          "b",          "x",
                                           "Qv_",        "DFT_",       "(1)",        "z",          " "};
  std::mt19937 rng(20080705);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = RandomTokens(rng, tokens, 12);
    SCOPED_TRACE(text);
    ASSERT_EQ(Expand(text), pass(pass(text)));
  }
  EXPECT_TRUE(h_.ErrorLog().empty());
}

TEST_F(LabelEngineTest, TheSecondPassFindsTheLabelsTheFirstMadeAcrossItsPieces) {
  // Values without braces that complete labels begun or ended by the text or other values, on
  // a template held by the page and on one given as text, against the plain replace loop.
  const Named fields = {{"Qv_a", "Qv_b"}, {"Qv_b", "a}"}, {"Qv_c", "{Qv_"}, {"Qv_d", "DFT_k"}, {"Qv_e", "b(1)"}};
  const Named stored = {{"{Qv_DFT_k}", "e"}, {"{Qv_DFT_m}", "{Qv_a"}};
  frame::PageObject& p = Seed(h_, fields, stored);
  const auto pass = ReferencePass(fields, stored);
  const std::vector<std::string> tokens = {"{Qv_a}",     "{Qv_b}", "{Qv_c}", "{Qv_d}", "{Qv_e}", "{Qv_DFT_k}",
                                           "{Qv_DFT_m}", "{",      "}",      "{Qv_",   "Qv_",    "a",
                                           "b",          "(1)",    " ",      "<p>"};
  std::mt19937 rng(20261229);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = RandomTokens(rng, tokens, 12);
    SCOPED_TRACE(text);
    const std::string expected = pass(pass(text));
    ASSERT_EQ(Expand(text), expected);
    p.field("pencat") = Variant(text);
    ASSERT_EQ(Yult_HtmlResult(p, p.field("pencat")).Text(), expected);
    ASSERT_EQ(p.field("pencat").Text(), pass(text));
  }
  EXPECT_TRUE(h_.ErrorLog().empty());
}

TEST_F(LabelEngineTest, ValuesAsLongAsTheLongestLabelOrLongerJoinWhatTheRuleJoins) {
  // Brace-free values that just fit between a "{" and a "}" into the longest label listed, and
  // longer ones that never do, beside braces that the text or other values bring, against the
  // plain replace loop.
  const Named fields = {{"Qv_a", "Qv_bb"},
                        {"Qv_b", "plain words longer than any label"},
                        {"Qv_c", "Qv_b"},
                        {"Qv_d", "b}"},
                        {"Qv_e", "Qv_a"}};
  const Named stored = {{"{Qv_DFT_k}", "{Qv_a}"}};
  frame::PageObject& p = Seed(h_, fields, stored);
  const auto pass = ReferencePass(fields, stored);
  const std::vector<std::string> tokens = {"{Qv_a}",     "{Qv_b}", "{Qv_c}", "{Qv_d}", "{Qv_e}", "{Qv_bb}",
                                           "{Qv_DFT_k}", "{",      "}",      "Qv_",    "b",      " "};
  std::mt19937 rng(20261230);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = RandomTokens(rng, tokens, 10);
    SCOPED_TRACE(text);
    ASSERT_EQ(Expand(text), pass(pass(text)));
    // Again on the page's own copy of the same template, and the first pass's text too: a label
    // the first pass missed could still come out of the second.
    p.field("pencat") = Variant(text);
    ASSERT_EQ(Yult_HtmlResult(p, p.field("pencat")).Text(), pass(pass(text)));
    ASSERT_EQ(p.field("pencat").Text(), pass(text));
  }
  EXPECT_TRUE(h_.ErrorLog().empty());
}

TEST_F(LabelEngineTest, ReplacementRuleCornerCases) {
  frame::PageObject& p = h_.Page();
  p.field("Qv_a") = Variant("b");
  p.field("Qv_b") = Variant("<{Qv_a}>");
  p.field("Qv_c") = Variant("}");
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      // Pass 1 lists a, b: a -> "b"; b -> "<{Qv_a}>" (the a inside waits). Pass 2 lists a.
      {"label inside inserted text, listed later in the step", "{Qv_a}{Qv_b}", "b<b>"},
      // Pass 1 lists b, a: b -> "<{Qv_a}>", then a replaces both occurrences.
      {"label inside inserted text, listed earlier", "{Qv_b}{Qv_a}", "<b>b"},
      // The value "}" closes "{Qv_x" on its left into a label that is not listed in pass 1.
      {"a value that completes a label waits for the next pass", "{Qv_x{Qv_c}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Expand(c.in), c.out);
  }
}

TEST_F(LabelEngineTest, AStoredTextCompletesALabelLongerThanAnyTheCustomStepLists) {
  // "pq" joins the text on both sides into one value label whose pieces lie far apart: the
  // general step of the same pass finds it, as it would in the joined text (so the label its
  // value brings in is expanded by the second pass).
  h_.Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)", {Variant("{Qv_DFT_p}"), Variant("pq")});
  h_.Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)", {Variant("{Qv_DFT_u}"), Variant("um")});
  h_.Page().field("Qv_long_name_of_a_fieldpq") = Variant("found {Qv_num}");
  EXPECT_EQ(
      Expand("<{Qv_long_name_of_a_field{Qv_DFT_p}}|{Qv_n{Qv_DFT_u}}|{Qv_custo{Qv_DFT_u}(3)}|{Qv_{Qv_DFT_p}(1)}>"),
      "<found 12345|12345||>");
  EXPECT_TRUE(h_.ErrorLog().empty());
}

// ---- A long page choice ------------------------------------------------------------------------

// A list page's pager at scale: a page field holding thousands of page-choice options and
// detail links, among value, custom and block labels, malformed labels and plain braces, brought
// in by the template's first pass and expanded by its second; under each static-page setting,
// with the custom lookups on each database. The expected text is written out from the rules.
class LongPageChoiceTest : public ::testing::TestWithParam<frame::testing::Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// A custom label read again and again (a read after the first may be answered from what the
// connection keeps) gives its row as it stands after each change: a new text, NULL, no row.
using CustomLabelReadTest = LongPageChoiceTest;

TEST_P(CustomLabelReadTest, ARepeatedReadFollowsItsRow) {
  PageHarness h(GetParam());
  h.Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)",
         {Variant("{Qv_DFT_head}"), Variant("<b>{Qv_Web_Url}</b>")});
  h.Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)", {Variant("{Qv_DFT_null}"), Variant::Null()});
  frame::PageObject& p = h.Create(TemplatePage());
  ado::ConnectionRef conn = h.Connect();
  conn->ShareReadSnapshot();
  p[frame::f::conn] = Variant(conn);
  p[frame::f::Qv_Web_Url] = Variant("http://demo.test/");
  auto look = [&] { return p.CallHelper("ReplceCusLabel", {Variant("{Qv_DFT_head}")}).Text(); };
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(look(), "<b>{Qv_Web_Url}</b>");
    EXPECT_EQ(ExpandTemplate(p, "[{Qv_DFT_head}][{Qv_DFT_null}][{Qv_DFT_none}]"),
              "[<b>http://demo.test/</b>][][{Qv_DFT_none}]");
  }
  const struct {
    const char* change;
    std::vector<Variant> params;
    const char* text;
  } cases[] = {
      {"update Qv_cuslabel set lcontent=? where lname=?", {Variant("new"), Variant("{Qv_DFT_head}")}, "new"},
      {"update Qv_cuslabel set lcontent=NULL where lname=?", {Variant("{Qv_DFT_head}")}, ""},
      {"delete from Qv_cuslabel where lname=?", {Variant("{Qv_DFT_head}")}, "{Qv_DFT_head}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    h.Exec(c.change, c.params);
    for (int again = 0; again < 3; ++again) EXPECT_EQ(look(), c.text);
  }
  EXPECT_TRUE(h.ErrorLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Db, CustomLabelReadTest, ado::testing::AllEngines(), ado::testing::EngineName);

TEST_P(LongPageChoiceTest, ExpandsEveryLinkAsTheShortOneDoes) {
  PageHarness h(GetParam());
  h.Exec("insert into Qv_cuslabel (lname, lcontent) values (?, ?)",
         {Variant("{Qv_DFT_head}"), Variant("<b>{Qv_Web_Url}</b>")});
  h.Exec("update Qv_pelk_Temp set custom2=? where id=1", {Variant("<div>block {Qv_Web_Url}</div>")});
  frame::PageObject& p = h.Create(TemplatePage());
  p[frame::f::conn] = Variant(h.Connect());
  p[frame::f::Qv_Web_Url] = Variant("http://demo.test/");
  p[frame::f::html_shtml] = Variant("html");

  struct Setting {
    const char* html_off;
    const char* sort_off;
    bool details_static;
    bool lists_static;
  };
  const Setting settings[] = {{"0", "0", false, false}, {"1", "0", true, false}, {"1", "1", true, true}};
  constexpr int kPages = 3000;
  const std::string url = "http://demo.test/";
  for (const Setting& setting : settings) {
    SCOPED_TRACE(std::string("html_off ") + setting.html_off + ", Sort_off " + setting.sort_off);
    p[frame::f::html_off] = Variant(setting.html_off);
    p[frame::f::Sort_off] = Variant(setting.sort_off);
    auto page_link = [&](int n) {
      if (!setting.lists_static)
        return "\"offerlist.asp?sortid=2&typeid=21&typeid2=902&page2=" + std::to_string(n) + "\"";
      return n == 1 ? std::string("\"2-21-902.html\"") : "\"2-21-902_" + std::to_string(n) + ".html\"";
    };
    auto detail_link = [&](int n) {
      if (!setting.details_static) return "detail.asp?sortid=2&typeid=21&typeid2=902&ttid=" + std::to_string(n);
      return "2-21-902-" + std::to_string(n) + ".html";
    };
    std::string choice = "<select onchange=if(this.value!=''){location=this.value;}>";
    std::string expected = "<html>" + url + "|<b>" + url + "</b>|" + choice;
    for (int n = 1; n <= kPages; ++n) {
      const std::string id = std::to_string(n);
      choice += "<option value={Qv_hrefnext(3,2,21,902,0," + id + ")}" + (n == 1 ? "selected" : "") + ">" + id +
                "</option>";
      expected += "<option value=" + page_link(n) + (n == 1 ? "selected" : "") + ">" + id + "</option>";
      if (n % 7 == 0) {
        choice += "<a href=\"../offerdetail/{Qv_href(4,2,21,902," + id + ")}\">产品" + id + "</a>";
        expected += "<a href=\"../offerdetail/" + detail_link(n) + "\">产品" + id + "</a>";
      }
      if (n % 11 == 0) {
        choice += "[{Qv_Web_Url}]";
        expected += "[" + url + "]";
      }
      if (n % 13 == 0) {  // no page 0, and letters where a number belongs: nothing
        choice += "({Qv_hrefnext(3,2,21,902,0,0)}{Qv_href(4,2,21,902,x" + id + ")})";
        expected += "()";
      }
      if (n % 17 == 0) {  // no labels: a blank, a sign, a brace inside, other capitals
        choice += "{Qv_href(4, 2)}{Qv_href(-1)}{Qv_{Qv_}}{QV_Web_Url}{not a label}";
        expected += "{Qv_href(4, 2)}{Qv_href(-1)}{Qv_{Qv_}}{QV_Web_Url}{not a label}";
      }
      if (n % 19 == 0) {  // their labels expanded by a later value label of the same pass
        choice += "{Qv_DFT_head}{Qv_custom(2)}";
        expected += "<b>" + url + "</b><div>block " + url + "</div>";
      }
    }
    choice += "</select>{Qv_Web_Url}";
    expected += "</select>" + url + "|<div>block " + url + "</div></html>";
    p.field("Qv_a") = Variant(choice);

    EXPECT_EQ(ExpandTemplate(p, "<html>{Qv_Web_Url}|{Qv_DFT_head}|{Qv_a}|{Qv_custom(2)}</html>"), expected);
  }
  EXPECT_TRUE(h.ErrorLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Db, LongPageChoiceTest, ado::testing::AllEngines(), ado::testing::EngineName);

// ---- Finding labels --------------------------------------------------------------------------

std::vector<std::string> Labels(std::string_view text, detail::LabelKind kind) {
  std::vector<std::string> out;
  for (const detail::LabelMatch& m : detail::FindLabels(text, kind))
    out.emplace_back(text.substr(m.offset, m.length));
  return out;
}

TEST(LabelScanTest, WhatCountsAsALabel) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V custom;
    V any;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"{Qv_a}{Qv_DFT_b}", {"{Qv_DFT_b}"}, {"{Qv_a}", "{Qv_DFT_b}"}},
      {"{Qv_href(4,0,7,0,35)}{Qv_x()}", {}, {"{Qv_href(4,0,7,0,35)}", "{Qv_x()}"}},
      {"{Qv_DFT_a(1)}", {}, {"{Qv_DFT_a(1)}"}},
      {"{Qv_a(,1)}{Qv_a(1,)}{Qv_a(,)}{Qv_a(1,,2)}", {}, {"{Qv_a(1,,2)}"}},
      {"{Qv_a(}{Qv_a)}{Qv_a(1)x}{Qv_a(1))}{Qv_a((1)}", {}, {}},
      {"{Qv_{Qv_b}}{Qv_DFT_{Qv_DFT_c}", {"{Qv_DFT_c}"}, {"{Qv_b}", "{Qv_DFT_c}"}},
      {"{Qv_}{Qv_DFT_}{qv_a}{QV_a}{ Qv_a}", {}, {"{Qv_DFT_}"}},
      {"{Qv_中}{Qv_a中}{Qv_a(中)}{Qv_a-b}", {}, {}},
      {"{Qv_a", {}, {}},
      {"{Qv_a(1", {}, {}},
      {"{Qv_a(1)", {}, {}},
      {"{Qv_a(", {}, {}},
      {"{Qv_DFT_a", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Labels(c.text, detail::LabelKind::Custom), c.custom);
    EXPECT_EQ(Labels(c.text, detail::LabelKind::Any), c.any);
  }
}

TEST(LabelScanTest, FindsWhatTheLabelPatternsFind) {
  // Texts of label pieces, other brackets, non-ASCII letters and bytes that are no UTF-8.
  const std::vector<std::string> tokens = {"{Qv_", "{Qv_DFT_", "{",    "}", "(",      ")",    ",",
                                           "a",    "Z",        "9",    "_", " ",      "中",   "\xff",
                                           "\xe4", "Qv_",      "DFT_", "-", "{Qv_a}", "(1,2)"};
  const rx::Regex custom(kCustomLabelPattern, false);
  const rx::Regex any(kLabelPattern, false);
  auto matches = [](const rx::Regex& re, const std::string& text) {
    std::vector<std::string> out;
    for (const rx::Found& m : re.Execute(text, true)) out.emplace_back(m.View(text));
    return out;
  };
  std::mt19937 rng(19991231);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = RandomTokens(rng, tokens, 16);
    SCOPED_TRACE(text);
    ASSERT_EQ(Labels(text, detail::LabelKind::Custom), matches(custom, text));
    ASSERT_EQ(Labels(text, detail::LabelKind::Any), matches(any, text));
  }
}

TEST(LabelScanTest, OneSearchServesBothStepsAndTextsInParts) {
  // The custom labels taken from the general list, and the general list of a text held in
  // parts cut anywhere (labels and their leads split, empty parts), against FindLabels.
  const std::vector<std::string> tokens = {"{Qv_", "{Qv_DFT_", "{",      "}",     "(",          ")",        ",",
                                           "a",    "Z",        "9",      "_",     " ",          "中",       "Qv_",
                                           "DFT_", "-",        "{Qv_a}", "(1,2)", "{Qv_DFT_b}", "{Qv_c(3)}"};
  std::mt19937 rng(20240229);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = RandomTokens(rng, tokens, 16);
    SCOPED_TRACE(text);
    const std::vector<detail::LabelMatch> any = detail::FindLabels(text, detail::LabelKind::Any);
    auto spans = [](const std::vector<detail::LabelMatch>& v) {
      std::vector<std::pair<size_t, size_t>> out;
      for (const detail::LabelMatch& m : v) out.emplace_back(m.offset, m.length);
      return out;
    };
    ASSERT_EQ(spans(detail::CustomLabelsAmong(text, any)),
              spans(detail::FindLabels(text, detail::LabelKind::Custom)));

    std::vector<size_t> cuts = {0, text.size()};
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) cuts.push_back(rng() % (text.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::string_view> parts;
    std::vector<size_t> starts;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      parts.push_back(std::string_view(text).substr(cuts[k], cuts[k + 1] - cuts[k]));
      starts.push_back(cuts[k]);
    }
    std::vector<std::pair<size_t, size_t>> in_parts;
    for (const detail::PartsMatch& m : detail::FindLabelsInParts(parts))
      in_parts.emplace_back(starts[m.part] + m.offset, m.length);
    ASSERT_EQ(in_parts, spans(any));
  }
}

TEST(LabelScanTest, PiecesOfASearchedTextKeepItsLabels) {
  // A text's pieces, some dropped or put in place of others and other texts put between them
  // (as a step leaves a text), searched with the text's own labels: the same as a whole search.
  const std::vector<std::string> tokens = {"{Qv_", "{Qv_DFT_", "{",      "}",     "(",          ")",        ",",
                                           "a",    "Z",        "9",      "_",     " ",          "中",       "Qv_",
                                           "DFT_", "-",        "{Qv_a}", "(1,2)", "{Qv_DFT_b}", "{Qv_c(3)}"};
  std::mt19937 rng(20261228);
  auto some = [&](int most) {
    std::string out;
    for (int n = static_cast<int>(rng() % static_cast<unsigned>(most + 1)); n > 0; --n)
      out += tokens[rng() % tokens.size()];
    return out;
  };
  for (int round = 0; round < 6000; ++round) {
    const std::string text = some(16);
    std::vector<size_t> cuts = {0, text.size()};
    for (int k = static_cast<int>(rng() % 6); k > 0; --k) cuts.push_back(rng() % (text.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    std::deque<std::string> values;  // texts put in: never inside `text`
    std::vector<std::string_view> parts;
    std::string joined;
    auto put = [&](std::string_view part) {
      parts.push_back(part);
      joined.append(part);
    };
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      if (rng() % 4 == 0) put(values.emplace_back(some(3)));
      const std::string_view piece = std::string_view(text).substr(cuts[k], cuts[k + 1] - cuts[k]);
      switch (rng() % 4) {
        case 0: break;                                     // dropped
        case 1: put(values.emplace_back(some(3))); break;  // replaced
        default: put(piece);
      }
    }
    SCOPED_TRACE(text + " -> " + joined);
    auto spans = [](const std::vector<detail::PartsMatch>& v) {
      std::vector<std::tuple<size_t, size_t, size_t>> out;
      for (const detail::PartsMatch& m : v) out.emplace_back(m.part, m.offset, m.length);
      return out;
    };
    const std::vector<detail::LabelMatch> all = detail::FindLabels(text, detail::LabelKind::Any);
    ASSERT_EQ(spans(detail::FindLabelsInPartsOf(parts, text, all)), spans(detail::FindLabelsInParts(parts)));
  }
}

// ---- The engine's methods as a page calls them -------------------------------------------------

TEST_F(LabelEngineTest, MethodsThroughTheHelperTable) {
  frame::PageObject& p = h_.Page();
  auto call = [&](std::string_view name, std::vector<Variant> args) { return p.CallHelper(name, args).Text(); };
  EXPECT_EQ(call("RegExpTest", {Variant("a"), Variant("banana")}), "a|a|a|");
  EXPECT_EQ(call("RegExpTest", {Variant("q"), Variant("banana")}), "");
  EXPECT_EQ(call("RegExpTest", {Variant("A"), Variant("banana")}), "");  // case-sensitive
  EXPECT_EQ(call("staticTitle", {Variant("{Qv_Title}")}), "Qv_Title");
  EXPECT_EQ(call("tempTitle", {Variant("{Qv_href(4,1,2,3,9)}")}), "Qv_href");
  EXPECT_EQ(call("tempInfo", {Variant("{Qv_href(4,1,2,3,9)}")}), "4,1,2,3,9");
  EXPECT_EQ(call("tempInfo", {Variant("{Qv_x()}")}), "");
  EXPECT_EQ(call("ReplceCusLabel", {Variant("{Qv_DFT_head}")}), "<b>{Qv_Web_Url}</b>");
  EXPECT_EQ(call("ReplceCusLabel", {Variant("{Qv_DFT_none}")}), "{Qv_DFT_none}");
  EXPECT_EQ(call("Qv_htmlAllCus", {Variant("{Qv_DFT_head}{Qv_Web_Url}")}), "<b>{Qv_Web_Url}</b>{Qv_Web_Url}");
  EXPECT_EQ(call("Qv_htmlAll", {Variant("{Qv_two}")}), "{Qv_L_SORT}");
  EXPECT_EQ(call("Yult_HtmlResult", {Variant("{Qv_Title}")}), "");
  EXPECT_EQ(call("Qv_href", {Variant("3"), Variant("1"), Variant("11"), Variant("111"), Variant("0")}),
            "offerlist.asp?sortid=1&typeid=11&typeid2=111");
  EXPECT_TRUE(h_.ErrorLog().empty());

  // The cuts given texts without what they cut at: logged, empty.
  EXPECT_EQ(call("staticTitle", {Variant("x")}), "");
  EXPECT_EQ(call("tempTitle", {Variant("{Qv_x}")}), "");
  EXPECT_EQ(call("tempInfo", {Variant("{Qv_x)(}")}), "");
  EXPECT_EQ(call("RegExpTest", {Variant("("), Variant("x")}), "");
  const std::vector<std::string> log = h_.ErrorLogTexts();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "\\test\\labels.asp, staticTitle: Invalid procedure call or argument");
  EXPECT_EQ(log[1], "\\test\\labels.asp, tempTitle: Invalid procedure call or argument");
  EXPECT_EQ(log[2], "\\test\\labels.asp, tempInfo: Invalid procedure call or argument");
  EXPECT_EQ(log[3].rfind("\\test\\labels.asp, RegExpTest: ", 0), 0u) << log[3];
}

// ---- Failure rules ---------------------------------------------------------------------------

TEST_F(LabelEngineTest, CustomLookupWithoutAConnectionIsLoggedAndRemovesTheLabel) {
  frame::PageObject& p = h_.Page();
  p[frame::f::conn] = Variant();
  EXPECT_EQ(Expand("a{Qv_DFT_head}b{Qv_Web_Url}"), "abhttp://demo.test/");
  // One lookup in the custom step of the first pass; the label is gone afterwards.
  EXPECT_EQ(h_.ErrorLogTexts(), std::vector<std::string>{"\\test\\labels.asp, ReplceCusLabel: Object required"});
}

TEST_F(LabelEngineTest, CustomLookupOnAMissingTableIsLoggedPerLookup) {
  h_.Exec("drop table Qv_cuslabel");
  EXPECT_EQ(Expand("{Qv_DFT_a}{Qv_DFT_a}|{Qv_Web_Url}"), "|http://demo.test/");
  // The custom step lists the label twice: two lookups, two lines; both occurrences go with the
  // first.
  const std::vector<std::string> log = h_.ErrorLogTexts();
  ASSERT_EQ(log.size(), 2u);
  for (const std::string& line : log) EXPECT_EQ(line.rfind("\\test\\labels.asp, ReplceCusLabel: ", 0), 0u) << line;
}

TEST_F(LabelEngineTest, AValueThatBringsBackItsOwnLabelFailsInsteadOfGrowing) {
  // Each pass's value brings back k copies of the label: unbounded, this is k^k times the value.
  frame::PageObject& p = h_.Page();
  std::string value = "<p>";
  for (int i = 0; i < 8; ++i) value += "{Qv_a}";
  p.field("Qv_a") = Variant(value);
  EXPECT_EQ(Expand("head {Qv_a} tail"), "");
  EXPECT_EQ(h_.ErrorLogTexts(), std::vector<std::string>{"\\test\\labels.asp, Qv_htmlAll: Out of memory"});
}

TEST_F(LabelEngineTest, ManyCopiesOfALabelStillExpand) {
  // A template that repeats a value label grows by the value once per copy: well inside the bound.
  std::string text, expected;
  for (int i = 0; i < 2000; ++i) {
    text += "<a href='{Qv_Web_Url}'>{Qv_L_SORT}</a>";
    expected += "<a href='http://demo.test/'><a href='/tradeinfo/trade/list.asp?sortid=3'>机械</a></a>";
  }
  EXPECT_EQ(Expand(text), expected);
  EXPECT_TRUE(h_.ErrorLog().empty());
}

}  // namespace
}  // namespace qv::labels
