// Date values: the calendar behind DateValue serials, their text forms, parsing of date text and
// the date functions (DateSerial, Year ..., DateAdd, DateDiff). A serial counts days since
// 30 December 1899; before that day the fraction still counts forwards from midnight (-1.25 is
// 29 December 1899 06:00), so all arithmetic goes through a linear count of seconds.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/vb/clock.h"
#include "platform/vb/functions.h"
#include "platform/vb/internal.h"
#include "platform/vb/locale.h"

namespace qv::vb {
namespace detail {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Day numbers of 1 January 100 and 31 December 9999, the range of Date values.
constexpr int64_t kFirstDay = -657434;
constexpr int64_t kLastDay = 2958465;

// C++ division truncates toward zero, which would put moments before day 0 on the wrong day.
// Stepping the quotient down when a remainder is left and the signs differ gives the floor: -1
// second over 86400 is day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the previous year, so a year runs from March and the
  // leap day falls at its very end.
  y -= m <= 2;
  // The bias of 399 makes the truncating division floor for negative years, which keeps yoe within
  // 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March: 1 March gives 0, and 1 January (shifted month 10) gives (1530 + 2) / 5 =
  // 306.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, using the same March-based year and 400-year eras of 146097 days. The
// two must change together.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far before dividing by 365, so the last day of a leap year
  // does not spill into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Works out to -25569. DayNumber subtracts it and PartsOfSeconds adds it, to move between serial
// days and days since 1970.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// The month must already be 1 to 12, since it indexes the table.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads 1 to max_digits digits at pos; false when there are none.
bool ReadInt(std::string_view s, size_t& pos, int max_digits, int& value, int& digits) {
  value = 0;
  digits = 0;
  while (pos < s.size() && digits < max_digits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
    ++digits;
  }
  // A digit left over after the limit is a failure too, so "123" read with a limit of 2 is
  // rejected rather than split into 12 and 3. The position has moved even when the result is
  // false.
  return digits > 0 && !(pos < s.size() && s[pos] >= '0' && s[pos] <= '9');
}

// "H:mm" or "H:mm:ss" (ISO's "HH:MM:SS.fff" too; the fraction is dropped).
bool ReadTime(std::string_view s, size_t& pos, int& seconds) {
  const char sep = Locale::Current().time_separator;
  int h, m, sec = 0, digits;
  if (!ReadInt(s, pos, 2, h, digits)) return false;
  if (pos >= s.size() || s[pos] != sep) return false;
  ++pos;
  if (!ReadInt(s, pos, 2, m, digits)) return false;
  if (pos < s.size() && s[pos] == sep) {
    ++pos;
    if (!ReadInt(s, pos, 2, sec, digits)) return false;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      size_t start = pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
      if (pos == start) return false;
    }
  }
  // The hour stops at 23, so "24:00" is refused. The result is written only once every field has
  // passed.
  if (h > 23 || m > 59 || sec > 59) return false;
  seconds = h * 3600 + m * 60 + sec;
  return true;
}

}  // namespace

// Month and day may lie outside their usual ranges and carry over. Month 0 gives m0 = -1, which
// becomes December of the year before; month 13 becomes January of the next. Day 0 is the last day
// of the preceding month, because days are added to the first of the month.
int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
  int64_t m0 = month - 1;
  // The year must take its carry before the next line reduces m0 to 0 to 11.
  year += FloorDiv(m0, 12);
  m0 -= FloorDiv(m0, 12) * 12;
  return DaysFromCivil(year, m0 + 1, 1) + (day - 1) - kEpoch;
}

bool DayInRange(int64_t day) { return day >= kFirstDay && day <= kLastDay; }

int64_t ToSeconds(DateValue d) {
  // Written as a negated comparison so that NaN fails as well; the bound also keeps the cast to an
  // integer in range.
  if (!(std::fabs(d.serial) < 1e7)) throw ScriptError(err::kOverflow);
  const double day = std::trunc(d.serial);
  const double frac = std::fabs(d.serial - day);
  // For -1.25 the day is -1 and the fraction 0.25, giving -86400 + 21600 = -64800. Rounding to
  // whole seconds absorbs floating-point error, and a fraction just below 1 can round up to the
  // next midnight.
  return static_cast<int64_t>(day) * kSecondsPerDay + std::llround(frac * kSecondsPerDay);
}

// Undoes ToSeconds: -64800 floors to day -1 with 21600 seconds left, and before day 0 the fraction
// is subtracted, giving -1.25.
DateValue FromSeconds(int64_t seconds) {
  const int64_t day = FloorDiv(seconds, kSecondsPerDay);
  const double frac = static_cast<double>(seconds - day * kSecondsPerDay) / kSecondsPerDay;
  return DateValue{day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac};
}

DateValue CheckedDate(double serial) {
  // Both bounds are exclusive and one day wide of the range, because a time on the first day makes
  // the serial smaller: -657434.75 is still 1 January 100, at 18:00. NaN fails the test too.
  if (!(serial > static_cast<double>(kFirstDay) - 1 && serial < static_cast<double>(kLastDay) + 1))
    throw ScriptError(err::kOverflow);
  return DateValue{serial};
}

DateParts PartsOf(DateValue d) { return PartsOfSeconds(ToSeconds(d)); }

DateParts PartsOfSeconds(int64_t secs) {
  // The floor keeps the remainder within 0 to 86399, so hour, minute and second are not negative
  // for early dates.
  const int64_t day = FloorDiv(secs, kSecondsPerDay);
  const int64_t rem = secs - day * kSecondsPerDay;
  DateParts p;
  CivilFromDays(day + kEpoch, p.year, p.month, p.day);
  p.hour = static_cast<int>(rem / 3600);
  p.minute = static_cast<int>(rem / 60 % 60);
  p.second = static_cast<int>(rem % 60);
  return p;
}

bool ParseDate(std::string_view s, DateValue& out) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  if (s.empty()) return false;
  size_t pos = 0;
  int seconds = 0;
  // A value that starts with "H:" is a time of day alone.
  {
    // The probe has its own position, so ReadTime can start again from the first character. Text
    // that begins like a time is not tried as a date afterwards.
    size_t probe = 0;
    int v, digits;
    if (ReadInt(s, probe, 2, v, digits) && probe < s.size() && s[probe] == Locale::Current().time_separator) {
      if (!ReadTime(s, pos, seconds) || pos != s.size()) return false;
      out = FromSeconds(seconds);
      return true;
    }
  }
  int year, month, day, ydigits, digits;
  if (!ReadInt(s, pos, 4, year, ydigits)) return false;
  if (pos >= s.size()) return false;
  const char sep = s[pos];
  // A slash is accepted under every locale, but the second separator must equal the first.
  if (sep != Locale::Current().date_separator && sep != '/') return false;
  ++pos;
  if (!ReadInt(s, pos, 2, month, digits)) return false;
  if (pos >= s.size() || s[pos] != sep) return false;
  ++pos;
  if (!ReadInt(s, pos, 2, day, digits)) return false;
  // The count of digits typed decides, not the value: "29" becomes 2029 and "30" becomes 1930,
  // while "0029" stays 29 and fails the range check below.
  if (ydigits <= 2) year += year < 30 ? 2000 : 1900;
  // The month is tested before DaysInMonth uses it as an index.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  if (pos < s.size()) {
    if (s[pos] == 'T') {
      ++pos;
    } else if (s[pos] == ' ') {
      while (pos < s.size() && s[pos] == ' ') ++pos;
    } else {
      return false;
    }
    // Trailing blanks were trimmed at the start, so anything left after the time makes the whole
    // text invalid.
    if (!ReadTime(s, pos, seconds) || pos != s.size()) return false;
  }
  out = FromSeconds(DayNumber(year, month, day) * kSecondsPerDay + seconds);
  return true;
}

}  // namespace detail

using detail::DateParts;
using detail::PartsOf;

namespace {

// Seconds may be negative or exceed a day, so the range is checked on the day they finally land
// on. Total -1 gives -((1 + 86399) / 86400) = -1, the floor.
DateValue FromParts(int64_t day, int64_t seconds) {
  const int64_t total = day * 86400 + seconds;
  const int64_t whole_day = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  if (!detail::DayInRange(whole_day)) throw ScriptError(err::kInvalidProcedureCall);
  return detail::FromSeconds(total);
}

// Rounds a count of intervals as the date functions do (half to even) and keeps it in range.
int64_t WholeNumber(double n) {
  // The limit also protects the 64-bit arithmetic in DateAdd: 1e12 weeks are 7e12 days, or about
  // 6e17 seconds, which still fits.
  if (!(std::fabs(n) < 1e12)) throw ScriptError(err::kInvalidProcedureCall);
  return static_cast<int64_t>(std::nearbyint(n));
}

}  // namespace

DateValue CDate(const Variant& v0) {
  Variant holder;
  const Variant& v = detail::Resolve(v0, holder);
  switch (v.type()) {
    case VarType::Null: throw ScriptError(err::kInvalidUseOfNull);
    case VarType::Empty: return DateValue{0};
    case VarType::Date: return v.as_date();
    case VarType::String: {
      DateValue d;
      if (!detail::ParseDate(v.as_string(), d)) throw ScriptError(err::kTypeMismatch);
      return d;
    }
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    // A number is taken as a serial, so True, which converts to -1, is 29 December 1899. Numeric
    // text does not come this way; it must parse as a date.
    case VarType::Double: return detail::CheckedDate(CDbl(v));
    default: throw ScriptError(err::kTypeMismatch);
  }
}

// Numbers answer false here although CDate accepts them.
bool IsDate(const Variant& v0) {
  Variant holder;
  const Variant& v = detail::Resolve(v0, holder);
  if (v.type() == VarType::Date) return true;
  if (v.type() != VarType::String) return false;
  DateValue d;
  return detail::ParseDate(v.as_string(), d);
}

DateValue DateSerial(int year, int month, int day) {
  // Only years 0 to 99 are expanded; MakeDate takes its year literally. Month and day then carry,
  // so (2024, 14, 31) is 3 March 2025.
  if (year >= 0 && year < 100) year += year < 30 ? 2000 : 1900;
  return FromParts(detail::DayNumber(year, month, day), 0);
}

DateValue TimeSerial(int hour, int minute, int second) {
  // Widened before multiplying so large arguments cannot overflow an int. 25 hours give day 1 at
  // 01:00.
  const int64_t secs = int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
  return FromParts(0, secs);
}

DateValue MakeDate(int year, int month, int day, int hour, int minute, int second) {
  return FromParts(detail::DayNumber(year, month, day), int64_t{hour} * 3600 + int64_t{minute} * 60 + second);
}

int Year(const Variant& d) { return PartsOf(CDate(d)).year; }
int Month(const Variant& d) { return PartsOf(CDate(d)).month; }
int Day(const Variant& d) { return PartsOf(CDate(d)).day; }
YearMonthDay DateOf(const Variant& d) {
  const DateParts p = PartsOf(CDate(d));
  return {p.year, p.month, p.day};
}
int Hour(const Variant& d) { return PartsOf(CDate(d)).hour; }
int Minute(const Variant& d) { return PartsOf(CDate(d)).minute; }
int Second(const Variant& d) { return PartsOf(CDate(d)).second; }

int Weekday(const Variant& d) {
  const int64_t secs = detail::ToSeconds(CDate(d));
  // Floors to the day. In the result, Sunday is 1 and Saturday 7; the second modulo lifts negative
  // remainders, so day -8 gives -2 + 7 + 1 = 6, a Friday.
  const int64_t day = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  // Day 0 (30 December 1899) was a Saturday.
  return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

DateValue Now() { return Clock::Now(); }

DateValue Date() {
  const int64_t secs = detail::ToSeconds(Clock::Now());
  const int64_t day = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  return detail::FromSeconds(day * 86400);
}

DateValue Time() {
  const int64_t secs = detail::ToSeconds(Clock::Now());
  const int64_t day = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  // The remainder is within one day, so the result falls on day 0, which DateText shows as a time
  // alone.
  return detail::FromSeconds(secs - day * 86400);
}

DateValue DateAdd(std::string_view interval0, double number, const Variant& date) {
  const std::string interval = LCase(interval0);
  const DateValue start = CDate(date);
  const int64_t n = WholeNumber(number);
  const int64_t secs = detail::ToSeconds(start);
  const int64_t day = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  const int64_t time = secs - day * 86400;
  int64_t months = 0;
  // Year, quarter and month only set a month count and go on to the clamping below; the other
  // intervals return directly with exact day or second arithmetic.
  if (interval == "yyyy")
    months = n * 12;
  else if (interval == "q")
    months = n * 3;
  else if (interval == "m")
    months = n;
  else if (interval == "y" || interval == "d" || interval == "w")
    return FromParts(day + n, time);
  else if (interval == "ww")
    return FromParts(day + n * 7, time);
  else if (interval == "h")
    return FromParts(day, time + n * 3600);
  else if (interval == "n")
    return FromParts(day, time + n * 60);
  else if (interval == "s")
    return FromParts(day, time + n);
  else
    throw ScriptError(err::kInvalidProcedureCall);
  // Calendar intervals keep the day of the month, or the month's last day when it is shorter.
  DateParts p = PartsOf(start);
  // Months are counted from year 0: 31 January 2024 plus one month is 24289, which splits into
  // year 2024 and month 2. The day is then cut to 29.
  const int64_t total = int64_t{p.year} * 12 + (p.month - 1) + months;
  const int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
  const int month = static_cast<int>(total - year * 12) + 1;
  if (year < 100 || year > 9999) throw ScriptError(err::kInvalidProcedureCall);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last = kDays[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) last = 29;
  const int dom = p.day < last ? p.day : last;
  return FromParts(detail::DayNumber(year, month, dom), time);
}

int64_t DateDiff(std::string_view interval0, const Variant& date1, const Variant& date2) {
  const std::string interval = LCase(interval0);
  const DateValue d1 = CDate(date1);
  const DateValue d2 = CDate(date2);
  const int64_t s1 = detail::ToSeconds(d1);
  const int64_t s2 = detail::ToSeconds(d2);
  // Each interval counts the boundaries crossed between the two moments.
  auto floor_div = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  if (interval == "s") return s2 - s1;
  // Flooring both ends before subtracting counts clock boundaries, not elapsed time: 10:00:59 to
  // 10:01:00 is 1 minute. An earlier second date gives a negative count.
  if (interval == "n") return floor_div(s2, 60) - floor_div(s1, 60);
  if (interval == "h") return floor_div(s2, 3600) - floor_div(s1, 3600);
  const int64_t day1 = floor_div(s1, 86400), day2 = floor_div(s2, 86400);
  if (interval == "d" || interval == "y") return day2 - day1;
  // Whole spans of seven days, truncated toward zero. Saturday to the next day is 0 here but 1 for
  // "ww", which counts Sundays reached.
  if (interval == "w") return (day2 - day1) / 7;
  // Weeks start on Sunday, which is day 1.
  if (interval == "ww") return floor_div(day2 - 1, 7) - floor_div(day1 - 1, 7);
  const DateParts p1 = PartsOf(d1), p2 = PartsOf(d2);
  // Only the calendar fields matter, so 31 January to 1 February is 1 month.
  if (interval == "m") return (int64_t{p2.year} * 12 + p2.month) - (int64_t{p1.year} * 12 + p1.month);
  if (interval == "q")
    return (int64_t{p2.year} * 4 + (p2.month - 1) / 3) - (int64_t{p1.year} * 4 + (p1.month - 1) / 3);
  if (interval == "yyyy") return int64_t{p2.year} - p1.year;
  throw ScriptError(err::kInvalidProcedureCall);
}

namespace {

// Appends n in decimal, at least `width` digits.
void AppendNumber(std::string& out, int n, int width) {
  // Digits are collected from the lowest up and then appended in reverse. The number must not be
  // negative, and the width must fit the buffer.
  char buf[12];
  int len = 0;
  // The body runs at least once so that 0 yields a digit.
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len < width) buf[len++] = '0';
  while (len > 0) out += buf[--len];
}

}  // namespace

std::string DateText(DateValue d) {
  const Locale& loc = Locale::Current();
  const int64_t secs = detail::ToSeconds(d);
  const DateParts p = detail::PartsOfSeconds(secs);
  // Day 0 alone is a time of day; midnight alone is a date.
  const bool has_date = secs < 0 || secs >= 86400;
  const bool has_time = (p.hour | p.minute | p.second) != 0;
  std::string out;
  out.reserve(20);
  if (has_date) {
    AppendNumber(out, p.year, 4);
    out += loc.date_separator;
    AppendNumber(out, p.month, 1);
    out += loc.date_separator;
    AppendNumber(out, p.day, 1);
  }
  // Serial 0 has neither a date nor a time to show, and this condition makes it "0:00:00" with a
  // colon separator instead of empty text.
  if (has_time || !has_date) {
    if (has_date) out += ' ';
    AppendNumber(out, p.hour, 1);
    out += loc.time_separator;
    AppendNumber(out, p.minute, 2);
    out += loc.time_separator;
    AppendNumber(out, p.second, 2);
  }
  return out;
}

// Unlike DateText, date and time are both written whatever the value, with fixed separators:
// serial 0 gives "1899-12-30 00:00:00".
std::string IsoText(DateValue d) {
  const DateParts p = PartsOf(d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

}  // namespace qv::vb
