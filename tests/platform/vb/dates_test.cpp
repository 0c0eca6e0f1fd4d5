// Dates: text both ways, the date parts, calendar arithmetic and the per-thread clock.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

#include "platform/vb/clock.h"
#include "platform/vb/functions.h"
#include "tests/support/script_error.h"

namespace qv::vb {
namespace {

using testing::ErrorOf;

// The whole part of a serial counts days from 30 December 1899 and the fraction is the time of
// day, so 18:00 adds 0.75. Before the epoch the day keeps its minus sign while the fraction's size
// is still the time: 6:00 on day -1 is -1.25, not -0.75.
TEST(DateValue, SerialsCountFromTheEpoch) {
  EXPECT_EQ(DateSerial(1899, 12, 30).serial, 0.0);
  EXPECT_EQ(DateSerial(1900, 1, 1).serial, 2.0);
  EXPECT_EQ(DateSerial(2008, 5, 1).serial, 39569.0);
  EXPECT_EQ(MakeDate(2008, 5, 1, 18, 0, 0).serial, 39569.75);
  EXPECT_EQ(MakeDate(1899, 12, 29, 6, 0, 0).serial, -1.25);  // the fraction counts forwards
}

TEST(CDate, ReadsLocaleAndIsoText) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: not a date
  } cases[] = {
      {"2008-5-1", "2008-05-01 00:00:00"},
      {"2008-5-1 9:05:00", "2008-05-01 09:05:00"},
      {"2008-05-01 09:05:00", "2008-05-01 09:05:00"},
      {"2008-05-01T09:05:00", "2008-05-01 09:05:00"},
      {"2008-05-01 09:05:00.250", "2008-05-01 09:05:00"},  // fractions of a second dropped
      {"2008-5-1 9:05", "2008-05-01 09:05:00"},
      {" 2008-5-1 ", "2008-05-01 00:00:00"},
      {"2008/5/1", "2008-05-01 00:00:00"},
      {"08-5-1", "2008-05-01 00:00:00"},
      {"9:05:07", "1899-12-30 09:05:07"},
      {"2008-2-29", "2008-02-29 00:00:00"},
      {"2007-2-29", nullptr},
      {"2008-13-1", nullptr},
      {"2008-5-1 24:00:00", nullptr},
      {"2008-5-1 9:60", nullptr},
      {"2008-5/1", nullptr},
      {"2008-5-1x", nullptr},
      {"2008-5-1T", nullptr},
      {"12345", nullptr},
      {"", nullptr},
      {"abc", nullptr},
  };
  // IsDate and CDate get the same rows, so a text that one accepts and the other rejects fails
  // here.
  for (const auto& c : cases) {
    EXPECT_EQ(IsDate(c.text), c.iso != nullptr) << c.text;
    if (c.iso) {
      EXPECT_EQ(IsoText(CDate(c.text)), c.iso) << c.text;
    } else {
      EXPECT_EQ(ErrorOf([&] { CDate(c.text); }), err::kTypeMismatch) << c.text;
    }
  }
}

TEST(CDate, RoundTripsItsOwnText) {
  // The values cover both ends of the year range, a date without a time and a time on day zero,
  // since the text form leaves out a midnight time or a day-zero date.
  for (DateValue d : {MakeDate(2008, 5, 1, 9, 5, 0), MakeDate(2008, 12, 9), TimeSerial(23, 59, 59),
                      MakeDate(100, 1, 1), MakeDate(9999, 12, 31, 23, 59, 59)}) {
    // The serials are compared exactly, so parsing must rebuild the very same double, not one
    // merely within the same second.
    EXPECT_EQ(CDate(Variant(d).Text()).serial, d.serial) << Variant(d).Text();
    EXPECT_EQ(CDate(IsoText(d)).serial, d.serial) << IsoText(d);
  }
}

TEST(CDate, ConvertsOtherSubtypes) {
  EXPECT_EQ(CDate(Variant()).serial, 0.0);
  EXPECT_EQ(CDate(Variant(39569.5)).serial, 39569.5);
  EXPECT_EQ(ErrorOf([] { CDate(Variant::Null()); }), err::kInvalidUseOfNull);
  // A billion days lies far beyond the year 9999, hence an overflow and not a type mismatch.
  EXPECT_EQ(ErrorOf([] { CDate(Variant(1e9)); }), err::kOverflow);
  // IsDate is stricter than CDate here: a plain number converts to a date but does not count as
  // one.
  EXPECT_FALSE(IsDate(Variant(5)));
  EXPECT_TRUE(IsDate(Variant(MakeDate(2008, 5, 1))));
}

TEST(DateParts, ReadDatesTextsAndRaiseOnNull) {
  const Variant d = MakeDate(2008, 12, 9, 13, 4, 5);
  EXPECT_EQ(Year(d), 2008);
  EXPECT_EQ(Month(d), 12);
  EXPECT_EQ(Day(d), 9);
  EXPECT_EQ(Hour(d), 13);
  EXPECT_EQ(Minute(d), 4);
  EXPECT_EQ(Second(d), 5);
  // Weekdays are numbered from Sunday as 1, which makes Tuesday 3 and Saturday 7.
  EXPECT_EQ(Weekday(d), 3);                      // a Tuesday
  EXPECT_EQ(Weekday(Variant(DateValue{0})), 7);  // 30 December 1899 was a Saturday
  EXPECT_EQ(Year("2008-5-1"), 2008);
  EXPECT_EQ(Day(Variant()), 30);  // Empty is 30 December 1899
  EXPECT_EQ(Month(Variant()), 12);
  // The serial is -1.25; rounding down to day -2 would leave 0.75 and wrongly give 18.
  EXPECT_EQ(Hour(Variant(MakeDate(1899, 12, 29, 6, 0, 0))), 6);
  EXPECT_EQ(Second(Variant(DateValue{0.5 + 0.4 / 86400})), 0);  // rounds to the second
  EXPECT_EQ(Second(Variant(DateValue{0.5 + 0.6 / 86400})), 1);
  // The braced list compiles only if all six functions have the same signature.
  for (auto f : {&Year, &Month, &Day, &Hour, &Minute, &Second})
    EXPECT_EQ(ErrorOf([&] { f(Variant::Null()); }), err::kInvalidUseOfNull);
  EXPECT_EQ(ErrorOf([] { Year("not a date"); }), err::kTypeMismatch);
}

TEST(DateSerial, NormalisesOutOfRangeFields) {
  EXPECT_EQ(IsoText(DateSerial(2008, 13, 1)), "2009-01-01 00:00:00");
  // Day 0 is the day before the first of the month, here 29 February because 2008 is a leap year.
  EXPECT_EQ(IsoText(DateSerial(2008, 3, 0)), "2008-02-29 00:00:00");
  EXPECT_EQ(IsoText(DateSerial(2008, 0, 1)), "2007-12-01 00:00:00");
  // Years 8 and 99 land in different centuries, so a two-digit year is completed by a pivot
  // between them.
  EXPECT_EQ(IsoText(DateSerial(8, 5, 1)), "2008-05-01 00:00:00");
  EXPECT_EQ(IsoText(DateSerial(99, 5, 1)), "1999-05-01 00:00:00");
  // 25 hours make one day and one hour, so the date part moves on to day 1.
  EXPECT_EQ(IsoText(TimeSerial(25, 0, 0)), "1899-12-31 01:00:00");
  EXPECT_EQ(ErrorOf([] { DateSerial(10000, 1, 1); }), err::kInvalidProcedureCall);
}

// Month, quarter and year steps clamp the day to the target month's length: 31 January plus 13
// months is 28 February 2009. The other intervals step by a fixed length, so 30 days from 31
// January reach 1 March.
TEST(DateAdd, KeepsTheMonthEndAndTime) {
  const Variant d = MakeDate(2008, 1, 31, 10, 0, 0);
  struct Case {
    const char* interval;
    double n;
    const char* iso;
  } cases[] = {
      {"m", 1, "2008-02-29 10:00:00"},    {"M", 13, "2009-02-28 10:00:00"},   {"m", -2, "2007-11-30 10:00:00"},
      {"yyyy", 1, "2009-01-31 10:00:00"}, {"q", 1, "2008-04-30 10:00:00"},    {"d", 30, "2008-03-01 10:00:00"},
      {"y", -31, "2007-12-31 10:00:00"},  {"w", 1, "2008-02-01 10:00:00"},    {"ww", 1, "2008-02-07 10:00:00"},
      {"h", 14, "2008-02-01 00:00:00"},   {"n", -601, "2008-01-30 23:59:00"}, {"s", 86400, "2008-02-01 10:00:00"},
      {"d", 2.5, "2008-02-02 10:00:00"},  // the count is rounded half to even
  };
  for (const auto& c : cases) EXPECT_EQ(IsoText(DateAdd(c.interval, c.n, d)), c.iso) << c.interval << " " << c.n;
  // Subtracting 1 from the serial 0.25 would give -0.75, which reads as 18:00; the step has to
  // cross the epoch to -1.25 to keep 6:00.
  EXPECT_EQ(IsoText(DateAdd("d", -1, MakeDate(1899, 12, 30, 6, 0, 0))), "1899-12-29 06:00:00");
  EXPECT_EQ(ErrorOf([&] { DateAdd("x", 1, d); }), err::kInvalidProcedureCall);
  // The result would be the year 11008, past the last valid year 9999.
  EXPECT_EQ(ErrorOf([&] { DateAdd("yyyy", 9000, d); }), err::kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([] { DateAdd("d", 1, Variant::Null()); }), err::kInvalidUseOfNull);
}

// Two minutes across midnight count as one day, because boundaries matter and not elapsed time.
// The "w" row spans 13 days, which hold one full week. In the last row, -1.25 belongs to day -1;
// rounding it down to -2 would give 2.
TEST(DateDiff, CountsBoundariesCrossed) {
  struct Case {
    const char* interval;
    const char* from;
    const char* to;
    int64_t diff;
  } cases[] = {
      {"d", "2008-1-1 23:59:00", "2008-1-2 0:01:00", 1},
      {"d", "2008-1-2", "2008-1-1", -1},
      {"h", "2008-1-1 1:59:00", "2008-1-1 2:01:00", 1},
      {"n", "2008-1-1 1:59:59", "2008-1-1 2:00:00", 1},
      {"s", "2008-1-1", "2008-1-2", 86400},
      {"m", "2008-1-31", "2008-2-1", 1},
      {"yyyy", "2008-12-31", "2009-1-1", 1},
      {"q", "2008-3-31", "2008-4-1", 1},
      {"w", "2008-1-1", "2008-1-14", 1},
      {"ww", "2008-1-5", "2008-1-6", 1},  // Saturday to Sunday starts a week
      {"ww", "2008-1-6", "2008-1-12", 0},
      {"d", "1899-12-29 6:00:00", "1899-12-30", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DateDiff(c.interval, c.from, c.to), c.diff) << c.interval << " " << c.from << " " << c.to;
  EXPECT_EQ(ErrorOf([] { DateDiff("x", "2008-1-1", "2008-1-1"); }), err::kInvalidProcedureCall);
}

TEST(Clock, IsFixedPerThread) {
  const DateValue fixed = MakeDate(2008, 5, 1, 9, 5, 7);
  {
    // The fixed time holds for this thread until the scope ends, when the previous setting
    // returns.
    ScopedClock clock(fixed);
    EXPECT_EQ(Now().serial, fixed.serial);
    EXPECT_EQ(IsoText(Date()), "2008-05-01 00:00:00");
    EXPECT_EQ(Variant(Time()).Text(), "9:05:07");
    EXPECT_DOUBLE_EQ(Timer(), 9 * 3600 + 5 * 60 + 7);
    // Another thread still reads the system clock.
    double other = 0;
    // Joining at once makes the write to the captured variable visible before it is read below.
    std::thread([&] { other = Now().serial; }).join();
    EXPECT_GT(other, DateSerial(2020, 1, 1).serial);
  }
  EXPECT_GT(Now().serial, DateSerial(2020, 1, 1).serial);  // back to the system clock
  {
    ScopedClock outer(fixed);
    {
      ScopedClock inner(MakeDate(2010, 1, 1));
      EXPECT_EQ(Year(Variant(Now())), 2010);
    }
    EXPECT_EQ(Now().serial, fixed.serial);  // the outer setting holds again
  }
  // The real time of day is unknown here, so only the range of seconds in a day can be checked.
  EXPECT_GE(Timer(), 0.0);
  EXPECT_LT(Timer(), 86400.0);
}

// The system clock gives the local time of the current second, also after the second turns
// (it remembers the last second it converted).
TEST(Clock, SystemClockFollowsTheSecondsLocalTime) {
  // Returns the clock's reading and fills in the expected value, or returns nothing if the second
  // changed during the reading, as the two could then differ by one.
  auto local_now_if_steady = [](std::optional<DateValue>& want) {
    const time_t before = time(nullptr);
    const DateValue got = Now();
    if (time(nullptr) != before) return std::optional<DateValue>();  // the second turned meanwhile
    tm local{};
    localtime_r(&before, &local);
    // The tm fields count years from 1900 and months from 0, hence the two offsets.
    want =
        MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::optional<DateValue>(got);
  };
  int checked = 0;
  const time_t start = time(nullptr);
  // The time limit keeps the loop from running on if steady readings never come.
  while (checked < 2 && time(nullptr) - start < 5) {
    std::optional<DateValue> want;
    const std::optional<DateValue> got = local_now_if_steady(want);
    // An unsteady attempt is repeated without being counted.
    if (!got) continue;
    EXPECT_EQ(got->serial, want->serial);
    ++checked;
    // Wait for the next second before the second check.
    const time_t second = time(nullptr);
    while (time(nullptr) == second) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Without this the test would pass even if the loop ran out of time before comparing anything.
  EXPECT_EQ(checked, 2);
}

// Queued readings come one per call, in order, also under a fixed clock; then the clock again.
TEST(Clock, TimerGivesQueuedReadingsFirst) {
  ScopedClock clock(MakeDate(2008, 5, 1, 9, 5, 7));
  Clock::QueueTimerReadingsForThread({100.5, 100.25});
  double other = -1;
  // The other thread reads while both values are still queued, so a shared queue would also lose
  // 100.5 for the check after next.
  std::thread([&] { other = Timer(); }).join();
  EXPECT_NE(other, 100.5);  // another thread's clock is its own
  EXPECT_EQ(Timer(), 100.5);
  EXPECT_EQ(Timer(), 100.25);
  // With the queue used up, the reading comes from the fixed clock again: 32707 seconds after
  // midnight.
  EXPECT_DOUBLE_EQ(Timer(), 9 * 3600 + 5 * 60 + 7);
  Clock::QueueTimerReadingsForThread({1});
  Clock::QueueTimerReadingsForThread({});  // a new queue replaces the old one
  EXPECT_DOUBLE_EQ(Timer(), 9 * 3600 + 5 * 60 + 7);
}

}  // namespace
}  // namespace qv::vb
