// Tests of the shared page values (the id text that static copies' names and links are made of)
// and of the statements that from some point on pass over their failures.
#include "frame/page_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/statements.h"
#include "platform/vb/script_error.h"

namespace qv::frame {
namespace {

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
