// The firing rule; see firing.h. Only times of day are compared: the date of the start time, if
// its text carries one, plays no part, and the date of `now` only gives the weekday and the day.
#include "admin/timing/firing.h"

#include "platform/vb/functions.h"

namespace qv::pages::timing {

namespace {

// Seconds since midnight of a date-time value.
int SecondOfDay(const vb::Variant& d) { return vb::Hour(d) * 3600 + vb::Minute(d) * 60 + vb::Second(d); }

using vb::IsNumber;

}  // namespace

Firing DecideFiring(const ScheduleValues& row, vb::DateValue now, std::string_view collecdate) {
  const bool daily = IsNumber(row.set_date, 0);
  const bool weekly = IsNumber(row.set_date, 1);
  if (!daily && !weekly) return Firing::Wait;
  const vb::Variant clock(now);
  const bool time_reached = SecondOfDay(vb::Variant(vb::CDate(row.time))) <= SecondOfDay(clock);
  const bool due = time_reached && (daily || IsNumber(row.weekday, vb::Weekday(clock)));
  if (!due) return Firing::Wait;
  return collecdate == DayOfMonthText(now) ? Firing::DoneToday : Firing::Fire;
}

std::string DayOfMonthText(vb::DateValue now) { return std::to_string(vb::Day(vb::Variant(now))); }

}  // namespace qv::pages::timing
