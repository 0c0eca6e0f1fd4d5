// Variant as a value: subtypes, copies, objects with and without a default value, and the
// operators `=`/`<` (Compare), `+` and `&` with the script language's mixed-type rules.
#include <gtest/gtest.h>

#include <optional>

#include "platform/vb/functions.h"
#include "tests/support/script_error.h"

namespace qv::vb {
namespace {

using testing::ErrorOf;

// A record-set field stand-in: an object whose default value is its Value.
class FakeField : public Object {
 public:
  explicit FakeField(Variant v) : value(std::move(v)) {}
  std::string TypeName() const override { return "Field"; }
  bool HasDefaultValue() const override { return true; }
  Variant DefaultValue() const override { return value; }
  Variant value;
};

class Plain : public Object {
 public:
  std::string TypeName() const override { return "Plain"; }
};

TEST(Variant, HoldsEachSubtype) {
  EXPECT_EQ(Variant().type(), VarType::Empty);
  EXPECT_EQ(Variant::Null().type(), VarType::Null);
  EXPECT_EQ(Variant(true).type(), VarType::Boolean);
  EXPECT_EQ(Variant(int16_t{1}).type(), VarType::Integer);
  EXPECT_EQ(Variant(1).type(), VarType::Long);
  EXPECT_EQ(Variant(1.5).type(), VarType::Double);
  EXPECT_EQ(Variant(DateValue{1}).type(), VarType::Date);
  EXPECT_EQ(Variant("a").type(), VarType::String);  // not Boolean through the pointer
  EXPECT_EQ(Variant(std::string_view("a")).type(), VarType::String);
  EXPECT_EQ(Variant(std::vector<Variant>{1, "a"}).type(), VarType::Array);
  EXPECT_TRUE(Variant::Nothing().is_object());
  EXPECT_TRUE(Variant::Nothing().is_nothing());
  EXPECT_FALSE(Variant().is_nothing());  // Empty is not Nothing
  EXPECT_FALSE(Variant::Nothing().is_empty());
}

TEST(Variant, RawAccessChecksTheSubtype) {
  EXPECT_EQ(ErrorOf([] { Variant("1").as_long(); }), err::kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant(1).as_string(); }), err::kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant(1).as_object(); }), err::kObjectRequired);
  EXPECT_EQ(ErrorOf([] { Variant::Nothing().As<Plain>(); }), err::kObjectRequired);
  EXPECT_EQ(ErrorOf([] { Variant(ObjectRef(std::make_shared<Plain>())).As<FakeField>(); }), err::kTypeMismatch);
  EXPECT_EQ(Variant(ObjectRef(std::make_shared<Plain>())).TryAs<FakeField>(), nullptr);
  EXPECT_NE(Variant(ObjectRef(std::make_shared<Plain>())).As<Plain>(), nullptr);
  const Variant direct = std::make_shared<Plain>();  // no cast to ObjectRef needed
  EXPECT_EQ(TypeName(direct), "Plain");
}

// An object is found by its own class and by any class it derives from, whichever class the
// reference was taken as; a class it does not derive from finds nothing.
TEST(Variant, CastsObjectsAlongTheirClassTree) {
  class Special : public Plain {
   public:
    std::string TypeName() const override { return "Special"; }
  };
  const auto special = std::make_shared<Special>();
  const Variant held{ObjectRef(special)};
  EXPECT_EQ(held.As<Special>(), special);
  EXPECT_EQ(held.As<Plain>().get(), special.get());  // a base class, through the dynamic cast
  EXPECT_EQ(held.TryAs<Plain>().get(), special.get());
  EXPECT_EQ(held.TryAs<FakeField>(), nullptr);
  EXPECT_EQ(ErrorOf([&] { held.As<FakeField>(); }), err::kTypeMismatch);

  const Variant plain{ObjectRef(std::make_shared<Plain>())};
  EXPECT_EQ(plain.TryAs<Special>(), nullptr);  // a base object is no derived one
  EXPECT_EQ(ErrorOf([&] { plain.As<Special>(); }), err::kTypeMismatch);
  EXPECT_EQ(Variant::Nothing().TryAs<Plain>(), nullptr);
  EXPECT_EQ(Variant("text").TryAs<Plain>(), nullptr);
  EXPECT_EQ(held.As<Special>().use_count(), 3);  // ours, the Variant's and the one returned
}

TEST(Variant, CopiesValuesAndSharesObjects) {
  Variant a(std::vector<Variant>{1, "x"});
  Variant b = a;
  b.as_array()[0] = "changed";
  EXPECT_EQ(a.as_array()[0].as_long(), 1);  // arrays are copied

  auto field = std::make_shared<FakeField>(Variant(1));
  Variant o1{ObjectRef(field)};
  Variant o2 = o1;
  field->value = "shared";
  EXPECT_EQ(o2.Text(), "shared");  // objects are shared

  Variant s("abc");
  Variant moved = std::move(s);
  EXPECT_EQ(moved.as_string(), "abc");
  EXPECT_TRUE(s.is_empty());

  s = moved;
  s = s;  // self-assignment keeps the value
  EXPECT_EQ(s.as_string(), "abc");
}

TEST(Variant, AssignsFromItsOwnElements) {
  Variant outer(std::vector<Variant>{Variant(std::vector<Variant>{"inner"}), 2});
  outer = outer.as_array()[0];  // the source lives inside the target
  ASSERT_TRUE(outer.is_array());
  EXPECT_EQ(outer.as_array()[0].as_string(), "inner");

  Variant again(std::vector<Variant>{"x"});
  again = std::move(again.as_array()[0]);
  EXPECT_EQ(again.as_string(), "x");
}

// Every subtype passed on every way (copy, move, and assignment of either kind over a value of
// every subtype): the value and its subtype arrive whole, a value moved from is Empty, and the
// text of a value about to go is the text of the value kept. A subtype whose storage is ended
// or taken over wrongly shows as a wrong value here (or as a leak or double free under the
// sanitizers).
TEST(Variant, EverySubtypePassesOnOverEveryOther) {
  auto field = std::make_shared<FakeField>(Variant("field text"));
  const std::vector<Variant> values = {Variant(),
                                       Variant::Null(),
                                       Variant(true),
                                       Variant(int16_t{-7}),
                                       Variant(70000),
                                       Variant(2.5),
                                       Variant(DateValue{39448}),
                                       Variant(""),
                                       Variant(std::string(100, 's')),
                                       Variant(ObjectRef(field)),
                                       Variant::Nothing(),
                                       Variant(std::vector<Variant>{Variant("in an array"), Variant(3)})};
  // What each value reads as, taken without passing it on.
  auto same = [](const Variant& a, const Variant& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
      case VarType::Boolean: return a.as_bool() == b.as_bool();
      case VarType::Integer: return a.as_integer() == b.as_integer();
      case VarType::Long: return a.as_long() == b.as_long();
      case VarType::Double: return a.as_double() == b.as_double();
      case VarType::Date: return a.as_date() == b.as_date();
      case VarType::String: return a.as_string() == b.as_string();
      case VarType::Object: return a.as_object() == b.as_object();
      case VarType::Array:
        return a.as_array().size() == 2 && a.as_array()[0].as_string() == "in an array" &&
               a.as_array()[1].as_long() == 3;
      default: return true;
    }
  };
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    const Variant& v = values[i];
    Variant copied(v);
    EXPECT_TRUE(same(copied, v));
    Variant moved(std::move(copied));
    EXPECT_TRUE(same(moved, v));
    EXPECT_TRUE(copied.is_empty());
    for (size_t j = 0; j < values.size(); ++j) {
      SCOPED_TRACE(j);
      Variant target(values[j]);
      target = v;
      EXPECT_TRUE(same(target, v));
      Variant source(v);
      Variant other(values[j]);
      other = std::move(source);
      EXPECT_TRUE(same(other, v));
      EXPECT_TRUE(source.is_empty());
    }
    if (v.type() != VarType::Array && !v.is_nothing()) {
      EXPECT_EQ(Variant(v).Text(), v.Text());  // the text given up is the text
    }
  }
  EXPECT_EQ(field.use_count(), 2);  // the list's reference and ours: no copy kept or lost
}

TEST(Variant, ObjectsConvertThroughTheirDefaultValue) {
  const Variant price{ObjectRef(std::make_shared<FakeField>(Variant(12.5)))};
  const Variant empty{ObjectRef(std::make_shared<FakeField>(Variant::Null()))};
  const Variant nested{ObjectRef(std::make_shared<FakeField>(price))};
  EXPECT_EQ(price.Text(), "12.5");
  EXPECT_EQ(CLng(price), 12);
  EXPECT_TRUE(IsNumeric(price));
  EXPECT_EQ(nested.Text(), "12.5");
  EXPECT_EQ(empty.Text(), "");  // a NULL column reads as empty text under `&`
  EXPECT_EQ(ErrorOf([&] { CStr(empty); }), err::kInvalidUseOfNull);
  EXPECT_EQ(TypeName(price), "Field");

  const Variant plain{ObjectRef(std::make_shared<Plain>())};
  EXPECT_EQ(ErrorOf([&] { plain.Text(); }), err::kTypeMismatch);
  EXPECT_EQ(ErrorOf([&] { plain.Value().as_object()->DefaultValue(); }), err::kNoSuchProperty);
  EXPECT_EQ(ErrorOf([] { Variant::Nothing().Text(); }), err::kObjectRequired);
  EXPECT_EQ(ErrorOf([] { Variant(std::vector<Variant>{}).Text(); }), err::kTypeMismatch);
}

// A stored flag read as a number: unlike `=`, Empty is no number, and what cannot be one
// (an array, an object, other text) is simply not equal.
TEST(IsNumber, StoredFlagsAndWhatIsNoNumber) {
  struct Case {
    Variant value;
    double n;
    bool equal;
  } cases[] = {
      {Variant(1), 1, true},          {Variant(int16_t{0}), 0, true},
      {Variant(1.0), 1, true},        {Variant("1"), 1, true},  // a flag stored as text
      {Variant(" 1 "), 1, true},      {Variant("2"), 1, false},
      {Variant("yes"), 1, false},     {Variant(""), 0, false},
      {Variant(), 0, false},  // Empty: never loaded, not 0
      {Variant::Null(), 0, false},    {Variant(std::vector<Variant>{Variant(1)}), 1, false},
      {Variant::Nothing(), 0, false}, {Variant(true), -1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumber(c.value, c.n), c.equal) << TypeName(c.value) << " " << c.n;
  }
}

TEST(Compare, MixesNumbersTextEmptyAndNull) {
  struct Case {
    Variant a, b;
    CompareResult r;
    const char* fault;
  } cases[] = {
      {5, "5", CompareResult::Equal, "a number against numeric text compares as numbers"},
      {10, " 9 ", CompareResult::Greater, "numerically, not as text"},
      {"10", "9", CompareResult::Less, "two texts compare as text"},
      {1, "abc", CompareResult::Less, "a number sorts before other text"},
      {"abc", 1, CompareResult::Greater, "and the other way round"},
      {Variant(), 0, CompareResult::Equal, "Empty is 0 against a number"},
      {Variant(), "", CompareResult::Equal, "Empty is \"\" against text"},
      {Variant(), "0", CompareResult::Less, "but not \"0\""},
      {Variant(), Variant(), CompareResult::Equal, "two Empties"},
      {Variant::Null(), 1, CompareResult::Null, "Null propagates"},
      {Variant::Null(), Variant::Null(), CompareResult::Null, "Null is not equal to Null"},
      {Variant(true), -1, CompareResult::Equal, "True is -1"},
      {Variant(int16_t{3}), 3.0, CompareResult::Equal, "Integer against Double"},
      {"a", "B", CompareResult::Greater, "binary comparison"},
      {Variant(MakeDate(2008, 5, 1)), "2008-5-1", CompareResult::Equal, "a date against date text"},
      {Variant(MakeDate(2008, 5, 1)), "2008-4-30", CompareResult::Greater, "dates order by time"},
      {Variant(MakeDate(1899, 12, 29, 6, 0, 0)), Variant(MakeDate(1899, 12, 29)), CompareResult::Greater,
       "times before 1899-12-30 still order forwards"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compare(c.a, c.b), c.r) << c.fault;
  EXPECT_TRUE(Equals(1, "1"));
  EXPECT_FALSE(Equals(Variant::Null(), Variant::Null()));
  EXPECT_EQ(ErrorOf([] { Compare(Variant::Nothing(), 1); }), err::kObjectRequired);
  EXPECT_EQ(ErrorOf([] { Compare(Variant(std::vector<Variant>{}), 1); }), err::kTypeMismatch);
}

TEST(Add, JoinsTextsAndAddsNumbers) {
  EXPECT_EQ(Add("1", "2").as_string(), "12");  // two texts join
  EXPECT_EQ(Add(1, "2").as_double(), 3.0);     // a number and numeric text add
  EXPECT_EQ(Add(" 2 ", 1).as_double(), 3.0);
  EXPECT_EQ(Add(Variant(), Variant()).type(), VarType::Integer);
  EXPECT_EQ(Add(Variant(), "a").as_string(), "a");
  EXPECT_EQ(Add(Variant(), 5).as_long(), 5);
  EXPECT_TRUE(Add(Variant::Null(), 1).is_null());
  EXPECT_TRUE(Add("a", Variant::Null()).is_null());
  EXPECT_EQ(Add(Variant(int16_t{32767}), Variant(int16_t{1})).as_long(), 32768);  // widens
  EXPECT_EQ(Add(Variant(int16_t{1}), Variant(int16_t{1})).type(), VarType::Integer);
  EXPECT_EQ(Add(2147483647, 1).as_double(), 2147483648.0);
  EXPECT_EQ(Add(Variant(true), Variant(true)).as_integer(), -2);
  EXPECT_EQ(IsoText(Add(Variant(MakeDate(2008, 5, 1)), 1).as_date()), "2008-05-02 00:00:00");
  EXPECT_EQ((Variant(1) + Variant(2.5)).as_double(), 3.5);
  EXPECT_EQ(ErrorOf([] { Add("a", 1); }), err::kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Add(Variant::Nothing(), 1); }), err::kObjectRequired);
}

TEST(Concat, UsesTheTextForm) {
  EXPECT_EQ(Concat("a", Variant::Null()).as_string(), "a");
  EXPECT_EQ(Concat(Variant(), 1.5).as_string(), "1.5");
  EXPECT_EQ(Concat(Variant(MakeDate(2008, 5, 1)), Variant(true)).as_string(), "2008-5-1True");
  EXPECT_TRUE(Concat(Variant::Null(), Variant::Null()).is_null());
}

}  // namespace
}  // namespace qv::vb
