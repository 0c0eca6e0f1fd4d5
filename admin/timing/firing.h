// The firing rule of the timed jobs' polling page, as one pure function: from a schedule row's
// values, the clock's reading and the window's polling mark (the day of the month of its last
// firing, carried in its reload address), whether this poll waits, is done for today or fires.
// Pure; safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/vb/variant.h"

namespace qv::pages::timing {

// The columns of a YK_timing row that decide a firing, as read (NULL reads as Null).
struct ScheduleValues {
  vb::Variant set_date;  // Timing_SetDate: 0 every day, 1 every week, anything else never
  vb::Variant weekday;   // Timing_SetWeekday: 1 Sunday ... 7 Saturday (weekly schedules)
  vb::Variant time;      // Timing_Time: the start time, any text that converts to a time of day
};

enum class Firing {
  Wait,       // not due at this moment (or no schedule at all)
  DoneToday,  // due, but this window fired today already
  Fire,       // due and not yet fired today in this window
};

// The decision for a poll at `now` (local time; whole seconds count) in a window whose mark is
// `collecdate`. A schedule is due from its start time on (the same second included), on every
// day or, weekly, on its weekday only; the mark is compared exactly with today's day of the month
// as DayOfMonthText writes it. Raises the conversion error of a start time that is no time of day
// under a daily or weekly schedule.
Firing DecideFiring(const ScheduleValues& row, vb::DateValue now, std::string_view collecdate);

// The polling mark of a firing at `now`: the day of the month without a leading zero ("5").
std::string DayOfMonthText(vb::DateValue now);

}  // namespace qv::pages::timing
