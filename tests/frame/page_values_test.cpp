// Tests of the shared page values (the id text that static copies' names and links are made of)
// and of the statements that from some point on pass over their failures.
#include "frame/page_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/helpers.h"
#include "frame/paging.h"
#include "frame/statements.h"
#include "platform/vb/script_error.h"
#include "tests/support/harness.h"

namespace qv::frame {
namespace {

// Writes the id RequireNumericId takes from the request value "id".
const PageClass kNumericId({
    .class_name = "Class9151",
    .page_path = "\\admin\\frametest\\numeric_id.asp",
    .blocks = {{1,
                [](PageObject& p) {
                  Response().Write(Variant(std::to_string(RequireNumericId(p, Request()("id")))));
                }}},
    .helpers = {helpers::kChkrequest},
});
QV_PAGE_CLASS(kNumericId);

// Plain digits, the values that pass Chkrequest and convert as CLng converts them, and the
// refusals (nullopt): the redirect and the abort, nothing written.
TEST(RequireNumericId, TakesWhatChkrequestPassesAndCLngConverts) {
  struct Case {
    const char* query;
    std::optional<std::string> id;
  } cases[] = {
      {"id=12", "12"},
      {"id=007", "7"},
      {"id=0", "0"},
      {"id=123456789", "123456789"},
      {"id=2147483647", "2147483647"},
      {"id=%2012", "12"},
      {"id=12%20", "12"},
      {"id=-3", "-3"},
      {"id=12.5", "12"},  // halves to even
      {"id=13.5", "14"},
      {"id=1e1", "10"},
      {"id=2147483648", std::nullopt},  // beyond a Long
      {"id=99999999999", std::nullopt},
      {"id=", std::nullopt},
      {"id=%20", std::nullopt},
      {"id=abc", std::nullopt},
      {"id=1a", std::nullopt},
      {"", std::nullopt},
  };
  testing::HarnessOptions options;
  options.build_schema = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    testing::PageHarness h(options);
    h.Query(c.query);
    const auto run = h.Run("Quelvarin.Class9151");
    EXPECT_EQ(run.aborted, !c.id);
    EXPECT_EQ(h.Body(), c.id.value_or(""));
    EXPECT_EQ(h.Location(), c.id ? "" : kMalformedParameterRedirect);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST(IdText, WholeNumbersAsDigitsBlanksAsEmptyTheRestRefused) {
  struct Case {
    Variant id;
    std::optional<std::string> text;
  } cases[] = {
      {Variant(), ""},
      {Variant::Null(), ""},
      {Variant(""), ""},
      {Variant(int32_t{45}), "45"},
      {Variant(int16_t{-3}), "-3"},  // a requested id may be negative; names refuse it themselves
      {Variant(12.0), "12"},
      {Variant("007"), "7"},  // leading zeros of stored text go
      {Variant("0"), "0"},
      {Variant("-12"), "-12"},
      {Variant("-0"), std::nullopt},
      {Variant("-"), std::nullopt},
      {Variant("1.5"), std::nullopt},
      {Variant(1.5), std::nullopt},
      {Variant(" 4"), std::nullopt},  // blanks are not part of an id
      {Variant("4a"), std::nullopt},
      {Variant("1234567890123456789"), std::nullopt},  // more than 18 digits
      {Variant(1e18), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdText(c.id), c.text) << c.id.Text();
  }
}

TEST(Append, JoinsTheFieldsTextWithTheNewText) {
  struct Case {
    Variant field;
    std::string text;
    std::string joined;
  } cases[] = {
      {Variant(), "(3)", "(3)"},          {Variant(), "", ""},
      {Variant::Null(), "a", "a"},        {Variant("<b>"), "x</b>", "<b>x</b>"},
      {Variant(int32_t{12}), "a", "12a"}, {Variant(true), "!", "True!"},
  };
  for (Case& c : cases) {
    Append(c.field, c.text);
    ASSERT_TRUE(c.field.is_string()) << c.joined;
    EXPECT_EQ(c.field.as_string(), c.joined);
  }
  // A text that is part of the field's own text.
  Variant field("abc");
  Append(field, std::string_view(field.as_string()).substr(1));
  EXPECT_EQ(field.as_string(), "abcbc");
}

TEST(Statements, AFailureLeavesUntilFailuresArePassedOver) {
  Statements run;
  auto fail = [] { throw vb::ScriptError(vb::err::kTypeMismatch); };
  EXPECT_THROW(run(fail), vb::ScriptError);
  EXPECT_THROW(run.Test([]() -> bool { throw vb::ScriptError(vb::err::kTypeMismatch); }, true), vb::ScriptError);
  EXPECT_TRUE(run([] {}));

  run.PassOverFailures();
  int after = 0;
  EXPECT_FALSE(run(fail));
  EXPECT_TRUE(run([&] { ++after; }));
  EXPECT_EQ(after, 1) << "the next statement still runs";
}

TEST(Statements, AFailingTestCountsAsTheResultItsCallerNames) {
  Statements run;
  run.PassOverFailures();
  auto failing = []() -> bool { throw vb::ScriptError(vb::err::kTypeMismatch); };
  for (bool on_failure : {true, false}) {
    EXPECT_EQ(run.Test(failing, on_failure), on_failure);
    // A test that completes gives its own result, whatever the failure would count as.
    EXPECT_TRUE(run.Test([] { return true; }, on_failure));
    EXPECT_FALSE(run.Test([] { return false; }, on_failure));
  }
}

}  // namespace
}  // namespace qv::frame
