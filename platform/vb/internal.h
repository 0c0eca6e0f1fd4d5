// Helpers shared by the runtime's source files: number and date parsing and the calendar
// arithmetic behind Date values. Not part of the public API; pure functions, thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/vb/variant.h"

namespace qv::vb::detail {

enum class ParseStatus { Ok, Invalid, Overflow };

// Reads numeric text: blanks around, a leading sign, digits with "," grouping in the integer
// part, a decimal point, an exponent. Overflow when the value is beyond a Double.
ParseStatus ParseNumber(std::string_view text, double& out);

// Reads a date, a time or both in the locale's forms or ISO; false when the text is no date.
bool ParseDate(std::string_view text, DateValue& out);

// Calendar fields of a Date (time rounded to the second).
struct DateParts {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
DateParts PartsOf(DateValue d);
DateParts PartsOfSeconds(int64_t seconds);  // of a linear count of seconds (see ToSeconds)

// Days since 30 December 1899 of a calendar date (any month/day, normalised).
int64_t DayNumber(int64_t year, int64_t month, int64_t day);
// A Date as a linear count of seconds since 30 December 1899 00:00:00, and back.
int64_t ToSeconds(DateValue d);
DateValue FromSeconds(int64_t seconds);
// True when a day number lies within years 100 to 9999.
bool DayInRange(int64_t day);
// Raises Overflow unless the Date lies within years 100 to 9999.
DateValue CheckedDate(double serial);

// The value a conversion works on: `v` itself, or the default value of the object it holds
// (kept in `holder`). Saves a copy for every plain value.
inline const Variant& Resolve(const Variant& v, Variant& holder) {
  if (!v.is_object()) return v;
  holder = v.Value();
  return holder;
}

}  // namespace qv::vb::detail
