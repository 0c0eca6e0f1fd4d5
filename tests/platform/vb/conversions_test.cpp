// Conversions with the script language's rules: numeric text, rounding, range errors and the
// Null / Empty cases that page code meets in request values and record-set fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/vb/functions.h"
#include "tests/support/script_error.h"

namespace qv::vb {
namespace {

using testing::ErrorOf;

struct NumericCase {
  Variant value;
  bool numeric;
  const char* fault;  // what a wrong answer would mean
};

TEST(IsNumeric, FollowsTheScriptRules) {
  // Empty and "" part here: the first is numeric, the second is not. The answer does not settle
  // whether a conversion would work: a Date is not numeric, yet CLng turns one into a day count.
  const NumericCase cases[] = {
      {" 7 ", true, "blanks around a number are allowed"},
      {"12a", false, "trailing junk is not a number"},
      {"", false, "empty text is not a number"},
      {"   ", false, "blanks alone are not a number"},
      {Variant(), true, "Empty counts as 0"},
      {Variant::Null(), false, "Null is not numeric"},
      {"-3.5", true, "sign and decimals"},
      {"+4", true, "a plus sign"},
      {".5", true, "no integer digits"},
      {"5.", true, "no fraction digits"},
      {".", false, "a point alone"},
      {"1,234", true, "digit grouping"},
      {"3,", true, "a trailing group separator"},
      {",5", false, "a group separator before any digit"},
      {"1.2,3", false, "grouping inside the fraction"},
      {"1E3", true, "exponent"},
      {"1e-3", true, "lower-case exponent with sign"},
      {"1E", false, "exponent without digits"},
      {"1E400", false, "beyond a Double"},
      {"--1", false, "two signs"},
      {"1 2", false, "blank inside the digits"},
      {"\t8\t", true, "tabs count as blanks"},
      {"１２", false, "full-width digits"},
      {"True", false, "boolean text"},
      {Variant(true), true, "a Boolean is numeric"},
      {Variant(2.5), true, "a Double"},
      {Variant(MakeDate(2008, 5, 1)), false, "a Date is not numeric"},
      {Variant(std::vector<Variant>{}), false, "an array"},
      {Variant::Nothing(), false, "Nothing"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsNumeric(c.value), c.numeric) << TypeName(c.value) << " \"" << c.value.Text() << "\": " << c.fault;
}

struct IntCase {
  Variant value;
  int32_t expected;  // or the error number when `error` is set
  bool error;
};

TEST(CInt, RoundsHalfToEvenAndChecksRange) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The range is tested on the rounded
  // value, so 32767.4 still fits and 32767.5 does not. Empty is 0 but "" is a type mismatch, and
  // True is -1.
  const IntCase cases[] = {
      {2.5, 2, false},
      {3.5, 4, false},
      {-2.5, -2, false},
      {-3.5, -4, false},
      {2.4999, 2, false},
      {2.5001, 3, false},
      {"0.5", 0, false},
      {"1.5", 2, false},
      {" 7 ", 7, false},
      {"1,234", 1234, false},
      {32767, 32767, false},
      {-32768, -32768, false},
      {32767.4, 32767, false},
      {32768, err::kOverflow, true},
      {-32769, err::kOverflow, true},
      {32767.5, err::kOverflow, true},  // rounds to 32768 first
      {Variant(), 0, false},
      {Variant(true), -1, false},
      {Variant(false), 0, false},
      {"", err::kTypeMismatch, true},
      {"abc", err::kTypeMismatch, true},
      {Variant::Null(), err::kInvalidUseOfNull, true},
      {"1E10", err::kOverflow, true},
  };
  for (const auto& c : cases) {
    // The error is fetched first, so a conversion that raises by mistake is reported with its
    // number; the value is then taken by a second call. When nothing was raised the result is
    // empty and equals no error number.
    auto e = ErrorOf([&] { CInt(c.value); });
    if (c.error) {
      EXPECT_EQ(e, c.expected) << "CInt(" << c.value.Text() << ")";
    } else {
      ASSERT_FALSE(e) << "CInt(" << c.value.Text() << ") raised " << *e;
      EXPECT_EQ(CInt(c.value), c.expected) << "CInt(" << c.value.Text() << ")";
    }
  }
}

TEST(CLng, ReadsGroupingRoundsAndChecksRange) {
  // Commas after a first digit are dropped, so 1,2,3 is 123, while a lone comma has no digit and
  // mismatches. The range is not symmetric: -2147483648 fits and 2147483648 does not. The date is
  // 39569 days and 18 of 24 hours, hence 39569.75. 1E400 overflows here though IsNumeric calls it
  // not numeric. An array is a type mismatch, but Nothing raises the object error.
  const IntCase cases[] = {
      {"3,", 3, false},
      {"1,234", 1234, false},
      {"1,2,3", 123, false},  // grouping is read, not checked
      {" -12 ", -12, false},
      {"2.5", 2, false},
      {"3.5", 4, false},
      {"2147483647", 2147483647, false},
      {"-2147483648", INT32_MIN, false},
      {"2147483648", err::kOverflow, true},
      {2147483647.5, err::kOverflow, true},
      {"99999999999999999999", err::kOverflow, true},
      {"1E400", err::kOverflow, true},
      {"", err::kTypeMismatch, true},
      {"12a", err::kTypeMismatch, true},
      {",", err::kTypeMismatch, true},
      {Variant::Null(), err::kInvalidUseOfNull, true},
      {Variant(), 0, false},
      {Variant(int16_t{-7}), -7, false},
      {Variant(MakeDate(2008, 5, 1, 18, 0, 0)), 39570, false},  // 39569.75 rounds up
      {Variant(std::vector<Variant>{}), err::kTypeMismatch, true},
      {Variant::Nothing(), err::kObjectRequired, true},
  };
  for (const auto& c : cases) {
    auto e = ErrorOf([&] { CLng(c.value); });
    if (c.error) {
      EXPECT_EQ(e, c.expected) << TypeName(c.value);
    } else {
      ASSERT_FALSE(e) << TypeName(c.value) << " raised " << *e;
      EXPECT_EQ(CLng(c.value), c.expected) << c.value.Text();
    }
  }
}

TEST(CDbl, ReadsNumericText) {
  EXPECT_DOUBLE_EQ(CDbl("1,234.5"), 1234.5);
  EXPECT_DOUBLE_EQ(CDbl(" -1.5E-07 "), -1.5e-7);
  EXPECT_DOUBLE_EQ(CDbl(Variant(true)), -1.0);
  EXPECT_DOUBLE_EQ(CDbl(Variant()), 0.0);
  EXPECT_DOUBLE_EQ(CDbl("1E-400"), 0.0);            // too small to hold reads as zero
  EXPECT_EQ(CDbl("0000000000000000000042"), 42.0);  // leading zeros are no digits of value
  EXPECT_EQ(CDbl("123456789012345"), 123456789012345.0);
  // This is past the largest signed 64-bit integer, so gathering the digits in one would lose the
  // value.
  EXPECT_EQ(CDbl("12345678901234567890"), 12345678901234567890.0);
  // 9007199254740993 is 2 to the power 53 plus 1, half-way between two Doubles; the tie goes to
  // the even one, which ends in 992.
  EXPECT_EQ(CDbl("-9,007,199,254,740,993"), -9007199254740992.0);  // nearest Double
  EXPECT_EQ(ErrorOf([] { CDbl(""); }), err::kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { CDbl("1,5.5.5"); }), err::kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { CDbl(Variant::Null()); }), err::kInvalidUseOfNull);
}

TEST(CBool, AcceptsBooleanTextAndNumbers) {
  EXPECT_TRUE(CBool("True"));
  EXPECT_TRUE(CBool("TRUE"));
  EXPECT_FALSE(CBool(" false "));
  EXPECT_TRUE(CBool("-1"));
  EXPECT_FALSE(CBool("0"));
  // The value is compared with zero as it stands: rounded to a whole number first, 0.5 would
  // become 0 and read as False.
  EXPECT_TRUE(CBool(Variant(0.5)));
  EXPECT_FALSE(CBool(Variant()));
  EXPECT_EQ(ErrorOf([] { CBool("yes"); }), err::kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { CBool(""); }), err::kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { CBool(Variant::Null()); }), err::kInvalidUseOfNull);
}

struct TextCase {
  Variant value;
  const char* text;
};

TEST(Text, IsTheRegionalTextForm) {
  // Up to 15 whole digits are written out: 123456789012345 stays plain, while 1e15 would need a
  // sixteenth and gets an exponent. Below one the change lies between 0.0001 and 0.00001. 0.1 +
  // 0.2 is stored as about 0.30000000000000004, which 15 digits cut to 0.3. A date at midnight
  // shows no time, and a value on day zero shows its time alone, even 0:00:00; the day before it
  // shows both parts.
  const TextCase cases[] = {
      {Variant(), ""},
      {Variant::Null(), ""},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(int16_t{-32768}), "-32768"},
      {Variant(int32_t{2147483647}), "2147483647"},
      {Variant(0.5), "0.5"},
      {Variant(-1.5e-7), "-1.5E-07"},
      {Variant(1e20), "1E+20"},
      {Variant(1e15), "1E+15"},
      {Variant(123456789012345.0), "123456789012345"},
      {Variant(0.0001), "0.0001"},
      {Variant(0.00001), "1E-05"},
      {Variant(0.1 + 0.2), "0.3"},  // 15 significant digits hide the binary error
      {Variant(2.0 / 3.0), "0.666666666666667"},
      {Variant(1234567.125), "1234567.125"},  // no digit grouping in the plain text form
      {Variant(-0.0), "0"},
      {Variant(100.0), "100"},
      {Variant(int64_t{5000000000}), "5000000000"},
      {Variant("text"), "text"},
      {Variant(MakeDate(2008, 5, 1, 9, 5, 0)), "2008-5-1 9:05:00"},
      {Variant(MakeDate(2008, 12, 9)), "2008-12-9"},
      {Variant(TimeSerial(9, 5, 7)), "9:05:07"},
      {Variant(DateValue{0}), "0:00:00"},
      {Variant(MakeDate(1899, 12, 29, 6, 0, 0)), "1899-12-29 6:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.Text(), c.text) << TypeName(c.value);
}

TEST(CStr, RaisesOnNullOnly) {
  EXPECT_EQ(CStr(Variant()), "");
  EXPECT_EQ(CStr(Variant(int32_t{42})), "42");
  // Text() turns the same Null into an empty string, so CStr is the form to use where a Null must
  // not pass unnoticed.
  EXPECT_EQ(ErrorOf([] { CStr(Variant::Null()); }), err::kInvalidUseOfNull);
  EXPECT_EQ(ErrorOf([] { CStr(Variant(std::vector<Variant>{})); }), err::kTypeMismatch);
}

TEST(Variant, Int64ConstructorKeepsLongWhenItFits) {
  // The values stand at the limits: 2147483647 is still a Long, and one more becomes a Double,
  // which holds whole numbers exactly up to 2 to the power 53.
  EXPECT_EQ(Variant(int64_t{2147483647}).type(), VarType::Long);
  EXPECT_EQ(Variant(int64_t{-2147483648LL}).type(), VarType::Long);
  EXPECT_EQ(Variant(int64_t{2147483648LL}).type(), VarType::Double);
  // Other whole-number types (a driver's long long, a size_t count) need no cast.
  EXPECT_EQ(Variant(5LL).as_long(), 5);
  EXPECT_EQ(Variant(size_t{7}).as_long(), 7);
  // No Double holds this number exactly; both sides round to 2 to the power 64, so they compare
  // equal.
  EXPECT_EQ(Variant(uint64_t{18446744073709551615ull}).as_double(), 18446744073709551615.0);
  EXPECT_EQ(Variant(-3LL).as_long(), -3);
}

TEST(FormatNumber, RoundsGroupsAndSigns) {
  // A digits value of -1 gives the default of two places. With leading_zero false the 0 before the
  // point is dropped, and parens puts negatives in parentheses. The value is first read as 15
  // significant digits: 1.005 is stored slightly too low, but reads as 1.00500000000000 and so
  // gives 1.01. Halves go away from zero, a carry can add a group, as when 999.995 becomes
  // 1,000.00, and a result that rounds to zero loses its minus sign.
  struct Case {
    Variant value;
    int digits;
    bool leading_zero, parens, group;
    const char* text;
  } cases[] = {
      {12345, 0, true, false, true, "12,345"},  // one separator after the first two digits
      {1234567, -1, true, false, true, "1,234,567.00"},
      {123, 0, true, false, true, "123"},
      {1234567.005, 2, true, false, true, "1,234,567.01"},
      {2.5, 0, true, false, true, "3"},  // half away from zero, unlike CInt
      {-2.5, 0, true, false, true, "-3"},
      {1.005, 2, true, false, true, "1.01"},  // read as 15 digits before rounding
      {0.5, 2, false, false, true, ".50"},
      {-0.5, 2, true, true, true, "(0.50)"},
      {-1234.5, 1, true, false, false, "-1234.5"},
      {-0.001, 2, true, false, true, "0.00"},
      {"1,234", 0, true, false, true, "1,234"},
      {Variant(), -1, true, false, true, "0.00"},
      {1e20, 0, true, false, true, "100,000,000,000,000,000,000"},
      {0.000123, 5, true, false, true, "0.00012"},
      {999.995, 2, true, false, true, "1,000.00"},
      {0, 2, false, false, true, ".00"},
      {-42, 2, true, true, true, "(42.00)"},
      {999999999999999.0, 1, true, false, true, "999,999,999,999,999.0"},  // the last whole
      {1234567890123456.0, 0, true, false, false, "1234567890123460"},     // 15 digits kept
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.digits, c.leading_zero, c.parens, c.group), c.text)
        << c.value.Text() << " digits " << c.digits;
  EXPECT_EQ(ErrorOf([] { FormatNumber("abc"); }), err::kTypeMismatch);
  // These values have no digits to write, so they must raise instead of putting text such as "nan"
  // or "inf" on a page.
  for (double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(ErrorOf([odd] { FormatNumber(Variant(odd)); }), err::kOverflow) << odd;
  EXPECT_EQ(ErrorOf([] { FormatNumber(Variant::Null()); }), err::kInvalidUseOfNull);
}

TEST(IntFixAbs, KeepTypesAndRoundDown) {
  // Int goes down and Fix goes towards zero, which differs for negatives: -2.5 gives -3 and -2.
  EXPECT_EQ(Int(Variant(-2.5)).as_double(), -3.0);
  EXPECT_EQ(Fix(Variant(-2.5)).as_double(), -2.0);
  EXPECT_EQ(Int(Variant(int32_t{7})).type(), VarType::Long);
  EXPECT_EQ(Int(Variant("9.9")).as_double(), 9.0);
  // Null passes through here, where CInt and CLng raise on it.
  EXPECT_TRUE(Int(Variant::Null()).is_null());
  // The lowest value of a signed type has no positive twin in it, so the result widens: -32768
  // becomes the Long 32768, and the lowest Long becomes a Double.
  EXPECT_EQ(Abs(Variant(int16_t{-32768})).as_long(), 32768);  // no longer fits an Integer
  EXPECT_EQ(Abs(Variant(int32_t{INT32_MIN})).as_double(), 2147483648.0);
  EXPECT_EQ(Abs(Variant(-1.5)).as_double(), 1.5);
  // Halves go to the even neighbour, as in CInt and unlike FormatNumber, which makes 3 of 2.5.
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(-3.5), -4);
  EXPECT_EQ(ErrorOf([] { Round(3e9); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { Int(Variant("x")); }), err::kTypeMismatch);
}

TEST(TypeName, NamesEverySubtype) {
  EXPECT_EQ(TypeName(Variant()), "Empty");
  EXPECT_EQ(TypeName(Variant::Null()), "Null");
  EXPECT_EQ(TypeName(Variant::Nothing()), "Nothing");
  // The C++ type picks the subtype: a 16-bit integer is an Integer, a plain int literal a Long.
  EXPECT_EQ(TypeName(Variant(int16_t{1})), "Integer");
  EXPECT_EQ(TypeName(Variant(1)), "Long");
  EXPECT_EQ(TypeName(Variant(1.0)), "Double");
  EXPECT_EQ(TypeName(Variant(std::vector<Variant>{})), "Variant()");
}

TEST(ScriptError, CarriesTheStandardDescriptions) {
  // The numbers are written out instead of using the err constants, so the table pins the values
  // themselves. The last one has its top bit set and needs the cast to fit a signed 32-bit number,
  // where it is negative.
  const std::pair<int32_t, const char*> cases[] = {
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {53, "File not found"},
      {70, "Permission denied"},
      {76, "Path not found"},
      {94, "Invalid use of Null"},
      {424, "Object required"},
      {438, "Object doesn't support this property or method"},
      {5017, "Syntax error in regular expression"},
      {static_cast<int32_t>(0x800401F3u), "Invalid class string"},
  };
  for (const auto& [number, text] : cases) {
    ScriptError e(number);
    EXPECT_EQ(e.number(), number);
    EXPECT_EQ(e.description(), text);
    EXPECT_STREQ(e.what(), text);
  }
  // A text given by the caller takes the place of the standard one for that number.
  ScriptError own(err::kProviderError, "no such table: x");
  EXPECT_EQ(own.description(), "no such table: x");
}

}  // namespace
}  // namespace qv::vb
