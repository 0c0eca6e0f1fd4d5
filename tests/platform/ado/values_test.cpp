// Dates as values: the text a Date binds as (what SQLite stores and PostgreSQL reads), at the edges
// of the calendar and of the day, the timestamps read back into Dates, and what each engine
// stores, finds and reads back.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/ado/driver.h"
#include "tests/platform/ado/fixture.h"

namespace qv::ado::test {
namespace {

using vb::Variant;

// "YYYY-MM-DD HH:MM:SS" of the parts themselves, as printf writes them.
std::string Expected(int y, int m, int d, int hh, int mi, int ss) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mi, ss);
  return buf;
}

struct DateCase {
  const char* what;
  vb::DateValue date;
  const char* text;  // as bound and as stored
};

// Midnight, the script runtime's day 0 and the days before it (whose time of day counts away
// from zero), years of fewer than four digits, the last second of the calendar, and fractions of
// a second, which round to the nearest second, into the next day too.
const DateCase kDates[] = {
    {"midnight", detail::DateOf(2008, 5, 1, 0, 0, 0), "2008-05-01 00:00:00"},
    {"the last second of a day", detail::DateOf(2008, 5, 1, 23, 59, 59), "2008-05-01 23:59:59"},
    {"day 0", vb::DateValue{0.0}, "1899-12-30 00:00:00"},
    {"before day 0, 06:00", vb::DateValue{-1.25}, "1899-12-29 06:00:00"},
    {"before 1900, noon", detail::DateOf(1800, 1, 1, 12, 0, 0), "1800-01-01 12:00:00"},
    {"a leap day before 1900", detail::DateOf(1896, 2, 29, 8, 7, 6), "1896-02-29 08:07:06"},
    {"a year of three digits", detail::DateOf(999, 12, 31, 1, 2, 3), "0999-12-31 01:02:03"},
    {"a year of two digits", detail::DateOf(99, 3, 1, 0, 0, 0), "0099-03-01 00:00:00"},
    {"the last second of year 9999", detail::DateOf(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
    {"a fraction rounded down", detail::DateOf(2008, 5, 1, 12, 0, 0.4), "2008-05-01 12:00:00"},
    {"a fraction rounded up", detail::DateOf(2008, 5, 1, 12, 0, 0.6), "2008-05-01 12:00:01"},
    {"a fraction into the next day", detail::DateOf(2008, 12, 31, 23, 59, 59.7), "2009-01-01 00:00:00"},
    {"a fraction before 1900", detail::DateOf(1850, 6, 15, 10, 30, 15.6), "1850-06-15 10:30:16"},
    {"a fraction into the next day before 1900", detail::DateOf(1899, 12, 28, 23, 59, 59.8),
     "1899-12-29 00:00:00"},
    {"a fraction into the next day from day 0, whose serial is below 0", vb::DateValue{-0.999998},
     "1899-12-31 00:00:00"},
};

TEST(BoundDates, TheirText) {
  for (const DateCase& c : kDates) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(detail::IsoDateText(c.date), c.text);
    const detail::Cell cell = detail::BindCell(Variant(c.date));
    EXPECT_EQ(cell.kind, detail::Cell::Text);
    EXPECT_EQ(cell.s, c.text);
  }
  // Years outside four digits keep printf's form (a sign, a fifth digit).
  EXPECT_EQ(detail::IsoDateText(detail::DateOf(10000, 1, 1, 0, 0, 0)), "10000-01-01 00:00:00");
  EXPECT_EQ(detail::IsoDateText(detail::DateOf(-1, 1, 1, 0, 0, 0)), "-001-01-01 00:00:00");
}

// Every month's first and last days over the calendar, at times that put a different digit in
// each place, against the parts' own text.
TEST(BoundDates, TheCalendarAtWholeSeconds) {
  static const int kLast[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int checked = 0;
  for (int y = 1; y <= 9999; y += (y < 2100 ? 1 : 37)) {
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    for (int m = 1; m <= 12; ++m) {
      const int last = kLast[m - 1] + (m == 2 && leap ? 1 : 0);
      for (int d : {1, 10, last}) {
        const int hh = (y + m) % 24, mi = (y * 7 + d) % 60, ss = (y * 13 + m * 3 + d) % 60;
        const std::string got = detail::IsoDateText(detail::DateOf(y, m, d, hh, mi, ss));
        if (got != Expected(y, m, d, hh, mi, ss)) {
          ADD_FAILURE() << got << " for " << Expected(y, m, d, hh, mi, ss);
          return;
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// Timestamps as the engines write them and as pages may give them, read into a Date; anything
// else is no timestamp.
TEST(ReadDates, TheirForms) {
  struct Row {
    const char* text;
    bool valid;
    int y, m, d, hh, mi;
    double ss;
  } rows[] = {
      {"2008-05-01 09:05:07", true, 2008, 5, 1, 9, 5, 7},
      {"2008-05-01 00:00:00", true, 2008, 5, 1, 0, 0, 0},
      {"1899-12-29 06:00:00", true, 1899, 12, 29, 6, 0, 0},
      {"0099-03-01 23:59:59", true, 99, 3, 1, 23, 59, 59},
      {"2000-02-29 12:00:00", true, 2000, 2, 29, 12, 0, 0},
      {"2008-05-01 09:05:07.25", true, 2008, 5, 1, 9, 5, 7.25},
      {"2008-05-01 09:05:07+08", true, 2008, 5, 1, 9, 5, 7},
      {"2008-05-01T09:05:07", true, 2008, 5, 1, 9, 5, 7},
      {"2008/05/01 09:05:07", true, 2008, 5, 1, 9, 5, 7},
      {"2008-5-1 9:05:07", true, 2008, 5, 1, 9, 5, 7},
      {"2008-05-01 09:05", true, 2008, 5, 1, 9, 5, 0},
      {"2008-05-01", true, 2008, 5, 1, 0, 0, 0},
      {"1900-02-29 00:00:00", false, 0, 0, 0, 0, 0, 0},
      {"2008-04-31 00:00:00", false, 0, 0, 0, 0, 0, 0},
      {"2008-13-01 00:00:00", false, 0, 0, 0, 0, 0, 0},
      {"2008-00-01 00:00:00", false, 0, 0, 0, 0, 0, 0},
      {"2008-05-01 24:00:00", false, 0, 0, 0, 0, 0, 0},
      {"2008-05-01 23:60:00", false, 0, 0, 0, 0, 0, 0},
      {"2008-05-01 23:59:60", false, 0, 0, 0, 0, 0, 0},
      {"2008-05-01 09:05:0x", false, 0, 0, 0, 0, 0, 0},
      {"20a8-05-01 09:05:07", false, 0, 0, 0, 0, 0, 0},
      {"2008-05-01 09:5:07", false, 0, 0, 0, 0, 0, 0},
      {"2008-05-01 09:05:07 ", false, 0, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const std::optional<vb::DateValue> got = detail::ParseIsoDate(r.text);
    ASSERT_EQ(got.has_value(), r.valid);
    if (r.valid) {
      EXPECT_EQ(*got, detail::DateOf(r.y, r.m, r.d, r.hh, r.mi, r.ss));
    }
  }
}

class BoundDatesTest : public DbTest {
 protected:
  // The stored value's text as the engine itself writes it.
  std::string StoredText(int64_t id) {
    const char* sql = GetParam() == Engine::SQLite ? "select made || '' from items where id = ?"
                                                   : "select made::text from items where id = ?";
    return Scalar(sql, {Variant(id)}).Text();
  }
  int64_t Insert(const Variant& made) {
    conn_->Execute("insert into items (name, made) values ('d', ?)", {made});
    return Scalar("select max(id) from items").as_long();
  }
};

// Each date is stored as its text, found again by an equal bound date and by its text, and read
// back as the Date of that text (the fractions rounded); NULL and Empty store NULL.
TEST_P(BoundDatesTest, StoredFoundAndReadBack) {
  for (const DateCase& c : kDates) {
    SCOPED_TRACE(c.what);
    const int64_t id = Insert(Variant(c.date));
    EXPECT_EQ(StoredText(id), c.text);
    EXPECT_EQ(
        Scalar("select count(*) from items where made = ? and id = ?", {Variant(c.date), Variant(id)}).as_long(),
        1);
    EXPECT_EQ(
        Scalar("select count(*) from items where made = ? and id = ?", {Variant(c.text), Variant(id)}).as_long(),
        1);
    const Variant read = Scalar("select made from items where id = ?", {Variant(id)});
    ASSERT_EQ(read.type(), vb::VarType::Date);
    EXPECT_EQ(detail::IsoDateText(read.as_date()), c.text);
    EXPECT_EQ(read.as_date(), *detail::ParseIsoDate(c.text));
  }
  // Ordered by the bound dates, the stored ones sort as the dates do.
  const auto before_1900 = std::count_if(std::begin(kDates), std::end(kDates),
                                         [](const DateCase& c) { return c.text < std::string("1900"); });
  EXPECT_EQ(Scalar("select count(*) from items where made < ?", {Variant(detail::DateOf(1900, 1, 1, 0, 0, 0))})
                .as_long(),
            before_1900);
  for (const Variant& none : {Variant::Null(), Variant()}) {
    const int64_t id = Insert(none);
    EXPECT_TRUE(Scalar("select made from items where id = ?", {Variant(id)}).is_null());
    EXPECT_EQ(Scalar("select count(*) from items where made is null and id = ?", {Variant(id)}).as_long(), 1);
  }
}

// Empty text is text, not a date: it binds as "" (and a date column of PostgreSQL refuses it);
// on SQLite it is stored as "" and read back as that text.
TEST_P(BoundDatesTest, EmptyText) {
  const detail::Cell cell = detail::BindCell(Variant(""));
  EXPECT_EQ(cell.kind, detail::Cell::Text);
  EXPECT_EQ(cell.s, "");
  if (GetParam() == Engine::PostgreSQL) {
    EXPECT_THROW(Insert(Variant("")), vb::ScriptError);
    return;
  }
  const int64_t id = Insert(Variant(""));
  EXPECT_EQ(StoredText(id), "");
  const Variant read = Scalar("select made from items where id = ?", {Variant(id)});
  ASSERT_TRUE(read.is_string());
  EXPECT_EQ(read.as_string(), "");
}

INSTANTIATE_TEST_SUITE_P(Db, BoundDatesTest, testing::AllEngines(), testing::EngineName);

}  // namespace
}  // namespace qv::ado::test
