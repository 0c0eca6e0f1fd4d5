// Tests of the shared page values: the id text that static copies' names and links are made of.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/page_values.h"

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
      {Variant("007"), "7"},          // leading zeros of stored text go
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

}  // namespace
}  // namespace qv::frame
