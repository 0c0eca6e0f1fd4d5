// The firing rule of the schedule poller as one table: each row is a schedule, a clock reading
// and a window's polling mark, with the fault that a wrong answer would show.
#include "admin/timing/firing.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"

namespace qv::pages::timing {
namespace {

using vb::Variant;

// 2008-07-05 was a Saturday, 2008-07-06 a Sunday, 2008-07-07 a Monday.
vb::DateValue At(int y, int m, int d, int h, int mi, int s) { return vb::MakeDate(y, m, d, h, mi, s); }

// A daily schedule has repeat 0. The weekday 1 is filler: it means Sunday, and the daily rows
// below fire on a Saturday all the same.
ScheduleValues Daily(std::string time) { return {Variant(int32_t{0}), Variant(int32_t{1}), Variant(time)}; }
// A weekly schedule has repeat 1, and its weekday counts from Sunday as 1, so Monday is 2.
ScheduleValues Weekly(int weekday, std::string time) {
  return {Variant(int32_t{1}), Variant(int32_t{weekday}), Variant(time)};
}

// The rows differ from their neighbours in one point, such as a single second, the mark or the
// weekday, so a failing row points at the part of the rule that broke.
TEST(FiringRule, TableOfSchedulesClocksAndMarks) {
  struct Case {
    const char* fault;
    ScheduleValues row;
    vb::DateValue now;
    // The day of the month on which this window last fired, as text. Empty means it has not fired
    // yet.
    std::string collecdate;
    Firing expected;
  };
  // The set time is a lower bound: 8:29:59 waits, while 8:30:00 and 9:00:00 fire unless the mark
  // equals today's day. On the 1st a mark of "31" differs from "1", so the schedule is open again,
  // but it still waits at 8:00:00 and fires at 8:30:00. The mark holds no month, which is why "5"
  // from July blocks the 5th of August.
  const Case cases[] = {
      {"a set time already passed fires on the first poll", Daily("8:30:00"), At(2008, 7, 5, 9, 0, 0), "",
       Firing::Fire},
      {"the mark of today keeps it from firing twice", Daily("8:30:00"), At(2008, 7, 5, 9, 0, 0), "5",
       Firing::DoneToday},
      {"a second before the set time is not due", Daily("8:30:00"), At(2008, 7, 5, 8, 29, 59), "", Firing::Wait},
      {"the set second itself is due", Daily("8:30:00"), At(2008, 7, 5, 8, 30, 0), "", Firing::Fire},
      {"the seconds of the start time count: a second before 8:30:30 waits", Daily("8:30:30"),
       At(2008, 7, 5, 8, 30, 29), "", Firing::Wait},
      {"a start time with seconds is due at that second", Daily("8:30:30"), At(2008, 7, 5, 8, 30, 30), "",
       Firing::Fire},
      {"the seconds of the clock count: 8:30:45 is past 8:30:30", Daily("8:30:30"), At(2008, 7, 5, 8, 30, 45), "",
       Firing::Fire},
      {"midnight is due from the first poll of the day", Daily("0:00:00"), At(2008, 7, 5, 0, 0, 0), "4",
       Firing::Fire},
      {"a time before the set time on another day is not due", Daily("23:30:00"), At(2008, 7, 6, 23, 29, 0), "5",
       Firing::Wait},
      {"weekly on Sunday fires on a Sunday", Weekly(1, "8:30:00"), At(2008, 7, 6, 10, 0, 0), "", Firing::Fire},
      {"weekly on Sunday waits on a Monday", Weekly(1, "8:30:00"), At(2008, 7, 7, 10, 0, 0), "", Firing::Wait},
      {"weekly on Monday fires on a Monday", Weekly(2, "8:30:00"), At(2008, 7, 7, 10, 0, 0), "", Firing::Fire},
      {"weekly, the right day but before the time", Weekly(2, "8:30:00"), At(2008, 7, 7, 8, 0, 0), "",
       Firing::Wait},
      {"a repeat of 2 is no schedule",
       {Variant(int32_t{2}), Variant(int32_t{1}), Variant("0:00:00")},
       At(2008, 7, 5, 12, 0, 0),
       "",
       Firing::Wait},
      {"a NULL repeat never fires",
       {Variant::Null(), Variant(int32_t{1}), Variant("0:00:00")},
       At(2008, 7, 5, 12, 0, 0),
       "",
       Firing::Wait},
      {"a NULL weekday never matches a weekly schedule",
       {Variant(int32_t{1}), Variant::Null(), Variant("0:00:00")},
       At(2008, 7, 6, 12, 0, 0),
       "",
       Firing::Wait},
      {"the mark is compared as text: \"05\" is not the 5th", Daily("8:30:00"), At(2008, 7, 5, 9, 0, 0), "05",
       Firing::Fire},
      {"a stale \"5\" from an earlier month still counts on the 5th", Daily("8:30:00"), At(2008, 8, 5, 9, 0, 0),
       "5", Firing::DoneToday},
      {"fired on the 31st, the 1st of the next month fires again", Daily("8:30:00"), At(2008, 8, 1, 8, 30, 0),
       "31", Firing::Fire},
      {"fired on the 31st, the 1st waits until the set time", Daily("8:30:00"), At(2008, 8, 1, 8, 0, 0), "31",
       Firing::Wait},
      {"a repeat stored as text compares as a number",
       {Variant("0"), Variant("1"), Variant("8:30:00")},
       At(2008, 7, 5, 9, 0, 0),
       "",
       Firing::Fire},
      {"any text that converts to a time of day is read", Daily("08:30"), At(2008, 7, 5, 8, 30, 0), "",
       Firing::Fire},
  };
  for (const Case& c : cases) {
    // Adds the row's description to a failure message. EXPECT is used so that one failing row does
    // not hide the rows after it.
    SCOPED_TRACE(c.fault);
    EXPECT_EQ(DecideFiring(c.row, c.now, c.collecdate), c.expected);
  }
}

// The start time is converted only when the repeat is 0 or 1. A bad time then raises a script
// error instead of counting as not due.
TEST(FiringRule, AStartTimeThatIsNoTimeOfDayFailsOnlyUnderASchedule) {
  EXPECT_THROW(DecideFiring(Daily("half past eight"), At(2008, 7, 5, 9, 0, 0), ""), vb::ScriptError);
  // The clock is on a Saturday and the schedule is for Sunday, yet the NULL time still throws. A
  // weekday that does not match therefore does not spare the caller the error.
  EXPECT_THROW(
      DecideFiring({Variant(int32_t{1}), Variant(int32_t{1}), Variant::Null()}, At(2008, 7, 5, 9, 0, 0), ""),
      vb::ScriptError);
  // With repeat 2 the same unreadable text gives Wait, so the repeat has to be tested before the
  // time is converted.
  EXPECT_EQ(DecideFiring({Variant(int32_t{2}), Variant::Null(), Variant("half past eight")},
                         At(2008, 7, 5, 9, 0, 0), ""),
            Firing::Wait);
}

// This text has to match the mark exactly, because DecideFiring compares the two as text. If it
// gave "05", a window marked "5" would fire again on each poll of that day.
TEST(FiringRule, TheMarkIsTheDayOfTheMonthWithoutALeadingZero) {
  EXPECT_EQ(DayOfMonthText(At(2008, 7, 5, 9, 0, 0)), "5");
  // The last second of the 31st still belongs to the 31st.
  EXPECT_EQ(DayOfMonthText(At(2008, 7, 31, 23, 59, 59)), "31");
}

}  // namespace
}  // namespace qv::pages::timing
