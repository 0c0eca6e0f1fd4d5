// RegExp as pages and the label engine use it: the dialect (ASCII classes, literal braces,
// end-only "$"), character positions on Chinese text, Global scanning with empty matches,
// Replace references, the compile error and the compiled-pattern cache.
#include "platform/regexp/regexp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/regexp/regex.h"
#include "platform/vb/script_error.h"

namespace qv::rx {
namespace {

// "value@index/length" for every match, joined by " ".
std::string Describe(RegExp& re, std::string_view text) {
  // No match at all gives an empty string, while one empty match gives "@0/0", so the tables can
  // tell the two apart.
  std::string out;
  for (const auto& m : re.Execute(text)->Items()) {
    if (!out.empty()) out += ' ';
    out += m->Value() + "@" + std::to_string(m->FirstIndex()) + "/" + std::to_string(m->Length());
  }
  return out;
}

struct ExecuteCase {
  const char* pattern;
  bool ignore_case;
  bool global;
  const char* text;
  const char* expected;
  const char* fault;  // what a failing row would mean
};

TEST(RegExpExecute, DialectAndPositions) {
  // In the first row ab and 中文 take characters 0 to 3, so cd_9 starts at 4; counted in bytes it
  // would be 8. An empty match moves the scan on by one character: x* on ab matches at 0, at 1 and
  // at the end, 2. After aaa at 1 to 3, a* still matches empty at 4.
  const ExecuteCase cases[] = {
      {"\\w+", false, true, "ab中文cd_9", "ab@0/2 cd_9@4/4", "\\w took Unicode letters, or index in bytes"},
      {"\\d+", false, true, "１２3", "3@2/1", "\\d took full-width digits"},
      {"\\s", false, true, "a\u3000b c", " @3/1", "\\s took the ideographic space"},
      {"\\bQv\\b", false, true, "中Qv文 xQv", "Qv@1/2", "\\b saw Chinese as word characters"},
      {"\\W", false, true, "a文", "文@1/1", "\\W did not take a Chinese character whole"},
      {"abc", true, false, "xABCx", "ABC@1/3", "IgnoreCase ignored"},
      {"abc", false, false, "xABCx", "", "case-sensitive match ignored case"},
      {"é", true, false, "É", "É@0/1", "IgnoreCase only for ASCII"},
      {"a", false, false, "banana", "a@1/1", "Global false returned more than the first"},
      {"a", false, true, "banana", "a@1/1 a@3/1 a@5/1", "Global missed matches"},
      {"{Qv_x}", false, true, "a{Qv_x}b", "{Qv_x}@1/6", "a brace that is no quantifier"},
      {"a{,2}", false, true, "aa{,2}", "a{,2}@1/5", "{,n} read as a quantifier"},
      {"a{2}", false, true, "caaa", "aa@1/2", "{n} not read as a quantifier"},
      {"a{1,}b", false, true, "aaab", "aaab@0/4", "{n,} not read as a quantifier"},
      {"x*", false, true, "ab", "@0/0 @1/0 @2/0", "empty matches did not advance"},
      {"a*", false, true, "baaa", "@0/0 aaa@1/3 @4/0", "empty match after a match lost"},
      {"", false, true, "中文", "@0/0 @1/0 @2/0", "empty match advanced inside a character"},
      {"a$", false, true, "a\na", "a@2/1", "$ matched before a newline"},
      {"a.b", false, true, "a\nb a\rb", "a\rb@4/3", "\".\" took a newline or refused CR"},
      {"\\u4e2d", false, true, "a中", "中@1/1", "\\uXXXX not understood"},
      {"\\A\\q", false, true, "xAq", "Aq@1/2", "unknown escapes are the letter itself"},
      {"[]a", false, true, "a]a", "", "[] is an empty class"},
      {"[^]", false, true, "中\n", "中@0/1 \n@1/1", "[^] is any character"},
      {"[[:x]+", false, true, "a[:x", "[:x@1/3", "[ in a class is a plain bracket"},
  };
  for (const auto& c : cases) {
    RegExp re;
    re.SetPattern(c.pattern);
    re.SetIgnoreCase(c.ignore_case);
    re.SetGlobal(c.global);
    EXPECT_EQ(Describe(re, c.text), c.expected) << c.pattern << " on " << c.text << ": " << c.fault;
  }
}

TEST(RegExpExecute, LabelPatternOnChineseTemplate) {
  RegExp re;
  // The \b on both sides makes the argument list start and end with a word character: 3,4 passes,
  // (,) and (1,) do not. The inner ? lets () through with no arguments.
  re.SetPattern("{Qv_\\w+(\\((\\b[,\\w]+\\b)?\\))?}");
  re.SetGlobal(true);
  // Four of the eight labels match. {Qv_名} fails because \w is ASCII, {qv_d} because case counts.
  // Skipped labels still advance the index: {Qv_list(3,4)} ends at 27, and the six characters of
  // {Qv_名} put {Qv_a()} at 33.
  const std::string text = "价格{Qv_Price}和{Qv_list(3,4)}{Qv_名}{Qv_a()}{Qv_b(,)}{Qv_c(1,)}{qv_d}{Qv_DFT_top}";
  EXPECT_EQ(Describe(re, text), "{Qv_Price}@2/10 {Qv_list(3,4)}@13/14 {Qv_a()}@33/8 {Qv_DFT_top}@66/12");

  // SubMatches leaves out the whole match, so Item(0) is the first group, the parentheses with
  // their content, and Item(1) is the list inside them.
  auto m = re.Execute(text)->Item(1);
  ASSERT_EQ(m->SubMatches()->Count(), 2);
  EXPECT_EQ(m->SubMatches()->Item(0).as_string(), "(3,4)");
  EXPECT_EQ(m->SubMatches()->Item(1).as_string(), "3,4");
  auto empty_args = re.Execute(text)->Item(2);
  EXPECT_EQ(empty_args->SubMatches()->Item(0).as_string(), "()");
  EXPECT_TRUE(empty_args->SubMatches()->Item(1).is_empty()) << "an unmatched group reads Empty";
  EXPECT_TRUE(re.Execute(text)->Item(0)->SubMatches()->Item(0).is_empty());
}

TEST(RegExpExecute, ResultObjects) {
  RegExp re;
  re.SetPattern("(\\d)(x)?");
  re.SetGlobal(true);
  auto matches = re.Execute("a1b2x");
  ASSERT_EQ(matches->Count(), 2);
  EXPECT_EQ(matches->Item(1)->Value(), "2x");
  EXPECT_EQ(matches->Item(1)->DefaultValue().as_string(), "2x") << "Value is the default";
  EXPECT_TRUE(matches->Item(1)->HasDefaultValue());
  // Two matches make 0 and 1 the valid indexes; these are the values just outside.
  for (int32_t bad : {-1, 2}) {
    try {
      matches->Item(bad);
      ADD_FAILURE() << "Item(" << bad << ") did not raise";
    } catch (const vb::ScriptError& e) {
      EXPECT_EQ(e.number(), vb::err::kInvalidProcedureCall);
    }
  }
  EXPECT_THROW(matches->Item(0)->SubMatches()->Item(2), vb::ScriptError);
  EXPECT_EQ(re.Execute("none")->Count(), 0);
}

struct ReplaceCase {
  const char* pattern;
  bool global;
  const char* text;
  const char* replacement;
  const char* expected;
  const char* fault;
};

TEST(RegExpReplace, References) {
  // The replacement is read once from left to right: in $$1 the pair gives a dollar and the 1 is
  // then plain text. A $ that begins no known reference stays as it is, like $2 with a single
  // group, $0, $x and a $ at the end. The empty matches of x* put a dash at 0, 1 and 2 of ab.
  const ReplaceCase cases[] = {
      {"(\\w+)@(\\w+)", true, "a@b c@d", "$2@$1", "b@a d@c", "groups not substituted"},
      {"(\\w+)@(\\w+)", false, "a@b c@d", "$2@$1", "b@a c@d", "Global false replaced more than one"},
      {"\\d+", true, "a12b3", "[$&]", "a[12]b[3]", "$& is not the whole match"},
      {"\\d", true, "a1", "$$", "a$", "$$ is not one dollar"},
      {"(a)", true, "a", "$2$0$x$", "$2$0$x$", "references to absent groups are literal"},
      {"(a)|(b)", true, "b", "[$1]", "[]", "an unmatched group is not empty"},
      {"x*", true, "ab", "-", "-a-b-", "empty matches not replaced or looped"},
      {"文", true, "中文文", "字", "中字字", "multi-byte matches"},
      {"q", true, "中文", "x", "中文", "no match changes nothing"},
      {"(\\d)", true, "1", "$$1", "$1", "$$ then 1 is a dollar and a digit"},
  };
  for (const auto& c : cases) {
    RegExp re;
    re.SetPattern(c.pattern);
    re.SetGlobal(c.global);
    EXPECT_EQ(re.Replace(c.text, c.replacement), c.expected)
        << c.pattern << " on " << c.text << " with " << c.replacement << ": " << c.fault;
  }
}

TEST(RegExpErrors, BadPatternRaisesAtFirstUse) {
  for (const char* bad : {"(", "[a", "x{2,1}", "*a", "a\\", "\xff"}) {
    RegExp re;
    re.SetPattern(bad);  // setting never fails
    // All three methods run on the same object after its pattern has failed once, so a failed
    // compile must raise again and not leave an earlier result in use.
    for (int use = 0; use < 3; ++use) {
      try {
        if (use == 0) re.Test("a");
        if (use == 1) re.Execute("a");
        if (use == 2) re.Replace("a", "b");
        ADD_FAILURE() << "pattern " << bad << " compiled (use " << use << ")";
      } catch (const vb::ScriptError& e) {
        EXPECT_EQ(e.number(), vb::err::kSyntaxErrorInRegExp) << bad;
        EXPECT_EQ(e.description(), "Syntax error in regular expression");
      }
    }
    re.SetPattern("a");
    EXPECT_TRUE(re.Test("a")) << "a good pattern after a bad one";
  }
}

TEST(RegExpErrors, RunawayBacktrackingIsAnErrorNotAHang) {
  RegExp re;
  // Forty letters can be split into runs in 2 to the power 39 ways, and every such split fails at
  // the b. The test ends in reasonable time only if the search is cut off.
  re.SetPattern("(a+)+$");
  EXPECT_THROW(re.Test(std::string(40, 'a') + "b"), vb::ScriptError);
}

// Each call of this pattern stays under the limit of one match but costs much; a global scan
// over a long subject runs out of the scan's budget with the same error as one runaway match.
TEST(RegExpErrors, AGlobalScanHasOneBudget) {
  // The subject has no b, so at each position the first branch tries its ways through the letters
  // in vain and the second then takes one a. The next match starts that work again.
  const Regex re("(?:(?:a|aa)*b|a)", false);
  const std::string subject(29000, 'a');
  int number = 0;
  std::string text;
  try {
    re.Execute(subject, true);
  } catch (const vb::ScriptError& e) {
    number = e.number();
    text = e.what();
  }
  RegExp runaway;
  runaway.SetPattern("(a+)+$");
  int single = 0;
  try {
    runaway.Test(std::string(40, 'a') + "b");
  } catch (const vb::ScriptError& e) {
    single = e.number();
  }
  // The expected number comes from a real runaway match. Without this check, two searches that
  // raised nothing would compare equal at 0.
  EXPECT_NE(single, 0);
  EXPECT_EQ(number, single) << text;

  // Cheap patterns over long subjects keep every match.
  const Regex label("{Qv_\\w+}", false);
  std::string tpl;
  for (int i = 0; i < 50000; ++i) tpl += "<td>{Qv_a" + std::to_string(i % 7) + "}</td>";
  EXPECT_EQ(label.Execute(tpl, true).size(), 50000u);
  // The same 29000 letters with a cheap pattern give 29000 matches: the cost of the search uses up
  // the budget, not the number of matches.
  EXPECT_EQ(Regex("a", false).Execute(subject, true).size(), subject.size());
}

TEST(RegExpCache, PatternAndCaseChangesTakeEffect) {
  RegExp re;
  re.SetPattern("ab");
  // This first use compiles the pattern, so the changes that follow must not be answered from that
  // compiled form. IgnoreCase outlives a new pattern: cd then finds CD.
  EXPECT_FALSE(re.Test("AB"));
  re.SetIgnoreCase(true);
  EXPECT_TRUE(re.Test("AB"));
  re.SetPattern("cd");
  EXPECT_FALSE(re.Test("AB"));
  EXPECT_TRUE(re.Test("xCDx"));
  re.SetIgnoreCase(false);
  EXPECT_FALSE(re.Test("xCDx"));
  re.SetGlobal(true);  // Test ignores Global
  EXPECT_TRUE(re.Test("xcdx"));
  EXPECT_TRUE(RegExp().Test("")) << "the empty pattern matches";
}

TEST(RegexPlain, ByteAndCharacterOffsets) {
  Regex re("(\\w+)=(\\d+)?", false);
  EXPECT_EQ(re.GroupCount(), 2u);
  // 名字 is six bytes but two characters, so with the blank ab= starts at byte 7 and character 3. It
  // ends before character 6; a blank, 中 and a blank then put cd=12 at character 9.
  const std::string text = "名字 ab= 中 cd=12";
  auto found = re.Execute(text, true);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].View(text), "ab=");
  EXPECT_EQ(found[0].offset, 7u);
  EXPECT_EQ(found[0].first_index, 3);
  EXPECT_EQ(found[0].GroupView(text, 1), "ab");
  // The groups list counts from 0 without the whole match, while GroupView takes the group's
  // number: groups[1] and GroupView(text, 2) are the same group. Unmatched, it reads as empty
  // text, so the matched flag is needed to tell it from a group that matched nothing.
  EXPECT_FALSE(found[0].groups[1].matched);
  EXPECT_EQ(found[0].GroupView(text, 2), "");
  EXPECT_EQ(found[1].first_index, 9);
  EXPECT_EQ(found[1].char_length, 5);
  EXPECT_EQ(found[1].GroupView(text, 2), "12");
  EXPECT_EQ(re.Execute(text, false).size(), 1u);
}

TEST(RegexPlain, InvalidUtf8SubjectLosesNothing) {
  Regex re("b", false);
  // The literal is broken up because b is a hex digit and would be drawn into the escape before
  // it. The second b follows an unfinished three-byte sequence; it must still be found, and
  // Replace must copy the broken bytes unchanged.
  const std::string text = "a\xff"
                           "b\xe4\xb8"
                           "b";
  auto found = re.Execute(text, true);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].offset, 2u);
  EXPECT_EQ(re.Replace(text, "c", true), "a\xff"
                                         "c\xe4\xb8"
                                         "c");
  Regex empty("", false);
  EXPECT_NO_THROW(empty.Execute(text, true)) << "empty matches stepping over broken bytes";
}

}  // namespace
}  // namespace qv::rx
