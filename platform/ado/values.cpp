// Value conversions of the data access layer: engine cells to Variants (typed by the column's
// declared type), Variants to bound values, timestamps to and from the script runtime's Date,
// and the checks that keep a record-set Update from storing what a column cannot take.
// Nothing here echoes a value into an error description: descriptions name the column only.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/ado/ado.h"
#include "platform/ado/driver.h"
#include "platform/vb/functions.h"

namespace qv::ado::detail {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the very end.
  y -= m <= 2;
  // Integer division rounds toward zero, so negative years are shifted first to round down: year
  // -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: 1 March gives 0, and 1 April gives (153 * 1 + 2) / 5 = 31. The
  // unsigned sum with -3 wraps round to the right month number.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and
  // 1970-01-01, which therefore gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: it splits the day number into era, year and day of the March-based
// year, then turns the month back to January-based.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days passed so far are taken out, so that a plain division by 365 gives the year. The
  // last day of an era, 146096, gives 145999 / 365 = 399 and not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Months 0 to 9 are March to December; 10 and 11 are January and February, which belong to the
  // next calendar year.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kSerialEpoch = -25569;  // 1899-12-30 in days since 1970-01-01

bool DaysInMonthOk(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  // February has 29 days in 2000 but 28 in 1900, as a century year must divide by 400.
  int max = kDays[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

// Reads 1..max_digits digits at s[i]; advances i.
bool Digits(std::string_view s, size_t& i, int min_digits, int max_digits, int& out) {
  // The digit limit also keeps the number from overflowing. A digit too many stays unread for the
  // caller to refuse: in "20245-01-01" the 5 stands where a separator must be. On failure i has
  // still moved and out is still written.
  int n = 0, v = 0;
  while (i < s.size() && n < max_digits && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    ++i;
    ++n;
  }
  out = v;
  return n >= min_digits;
}

int32_t CodePoints(std::string_view s) {
  int32_t n = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte
  // letter such as é counts once.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

[[noreturn]] void BadValue(const std::string& column, const std::string& why) {
  throw vb::ScriptError(err::kBadValue, "Column '" + column + "' cannot take this value: " + why);
}

}  // namespace

vb::DateValue DateOf(int year, int month, int day, int hour, int minute, double second) {
  // The fields are not checked here; ParseIsoDate does that before it calls. Subtracting the epoch
  // makes 1970-01-01 serial 25569.
  const int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kSerialEpoch;
  const double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before the epoch the script runtime keeps the time of day as a positive fraction that
  // moves away from zero: -1.25 is 29 December 1899, 06:00.
  return vb::DateValue{days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac};
}

std::string IsoDateText(vb::DateValue d) {
  double serial = d.serial;
  // Cutting toward zero undoes what DateOf does before the epoch: -1.25 gives day -1 and fraction
  // 0.25, so 06:00 on 29 December 1899. Rounding down would give day -2.
  double day = serial >= 0 ? std::floor(serial) : std::ceil(serial);
  double frac = std::fabs(serial - day);
  // Most times of day have no exact binary fraction, so the seconds are rounded; cutting them off
  // could show a time one second early.
  int64_t secs = std::llround(frac * 86400.0);
  int64_t days = static_cast<int64_t>(day);
  // A time that rounds up to midnight is the start of the next day in the calendar, on either
  // side of day 0 (before it, the serial's sign belongs to the day, not to the time).
  if (secs >= 86400) {
    secs -= 86400;
    days += 1;
  }
  int y, m, dd;
  CivilFromDays(days + kSerialEpoch, y, m, dd);
  const int hh = static_cast<int>(secs / 3600), mi = static_cast<int>(secs / 60 % 60),
            ss = static_cast<int>(secs % 60);
  if (y < 0 || y > 9999) {
    // Years of other than four digits, as printf writes them (a sign, or a fifth digit).
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, dd, hh, mi, ss);
    return buf;
  }
  // Every bound date comes through here: the digits are written in place, not through printf.
  std::string out(19, '\0');
  char* p = out.data();
  // Writes exactly two digits, so v must lie from 0 to 99; a zero for after writes no separator,
  // which keeps the total at 19 characters.
  const auto two = [&p](int v, char after) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
    if (after) *p++ = after;
  };
  two(y / 100, 0);
  two(y % 100, '-');
  two(m, '-');
  two(dd, ' ');
  two(hh, ':');
  two(mi, ':');
  two(ss, 0);
  return out;
}

std::optional<vb::DateValue> ParseIsoDate(std::string_view s) {
  // The form both engines write ("YYYY-MM-DD HH:MM:SS") read straight off its places, every
  // other form (and any text not all digits there) digit by digit below; both give the same Date.
  if (s.size() == 19 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' && s[16] == ':') {
    // Two places as a number from 0 to 99, or above 99 when either holds no digit.
    const auto two = [s](size_t at) {
      // A character below '0' wraps round to a huge unsigned number, so the one test against 9
      // catches characters on both sides of the digits.
      const unsigned hi = static_cast<unsigned char>(s[at]) - unsigned{'0'};
      const unsigned lo = static_cast<unsigned char>(s[at + 1]) - unsigned{'0'};
      return hi > 9 || lo > 9 ? 100u : hi * 10 + lo;
    };
    const unsigned c = two(0), yy = two(2), m = two(5), d = two(8), hh = two(11), mm = two(14), ss = two(17);
    if (std::max({c, yy, m, d, hh, mm, ss}) < 100) {
      const int y = static_cast<int>(c * 100 + yy);
      if (!DaysInMonthOk(y, static_cast<int>(m), static_cast<int>(d)) || hh > 23 || mm > 59 || ss >= 60)
        return std::nullopt;
      return DateOf(y, static_cast<int>(m), static_cast<int>(d), static_cast<int>(hh), static_cast<int>(mm),
                    static_cast<int>(ss));
    }
  }
  size_t i = 0;
  int y, m, d, hh = 0, mm = 0;
  double ss = 0;
  if (!Digits(s, i, 4, 4, y) || i >= s.size() || (s[i] != '-' && s[i] != '/')) return std::nullopt;
  // The second separator must equal the first: "2024/1/5" is read, "2024-1/5" is not.
  const char sep = s[i++];
  if (!Digits(s, i, 1, 2, m) || i >= s.size() || s[i] != sep) return std::nullopt;
  ++i;
  if (!Digits(s, i, 1, 2, d) || !DaysInMonthOk(y, m, d)) return std::nullopt;
  // The time is optional; a date alone means midnight.
  if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
    ++i;
    if (!Digits(s, i, 1, 2, hh) || i >= s.size() || s[i] != ':') return std::nullopt;
    ++i;
    if (!Digits(s, i, 2, 2, mm)) return std::nullopt;
    if (i < s.size() && s[i] == ':') {
      ++i;
      int whole;
      if (!Digits(s, i, 2, 2, whole)) return std::nullopt;
      ss = whole;
      if (i < s.size() && s[i] == '.') {
        ++i;
        // Digits after the point may be of any number: "07.25" adds 2 * 0.1 and 5 * 0.01 to 7.
        // IsoDateText later rounds them to whole seconds.
        double scale = 0.1;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
          ss += (s[i] - '0') * scale;
          scale /= 10;
          ++i;
        }
      }
    }
    if (hh > 23 || mm > 59 || ss >= 60) return std::nullopt;
    // A zone suffix (+08, +08:00, Z) is ignored: timestamps are local times.
    if (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == 'Z')) i = s.size();
  }
  // Text left over makes the whole value no date, rather than a date with its tail ignored.
  if (i != s.size()) return std::nullopt;
  return DateOf(y, m, d, hh, mm, ss);
}

std::string Lower(std::string_view s) { return vb::LCase(s); }

bool IEquals(std::string_view a, std::string_view b) { return vb::EqualsIgnoreCase(a, b); }

std::string DoubleText(double d) {
  char buf[64];
  // to_chars writes the shortest text that reads back as the same double, with a point whatever
  // the locale: 0.1 gives "0.1".
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

const TableColumn* TableInfo::Find(std::string_view name) const {
  // The pointer returned refers into columns and holds only while that vector is unchanged.
  for (const auto& c : columns)
    if (IEquals(c.name, name)) return &c;
  return nullptr;
}

Result Driver::Run(const std::string& sql, const std::vector<vb::Variant>& params) {
  std::vector<Cell> cells;
  cells.reserve(params.size());
  for (const auto& p : params) cells.push_back(BindCell(p));
  return RunCells(sql, cells);
}

std::string Driver::Quote(std::string_view name) const {
  std::string out = "\"";
  for (char c : name) {
    // A quote inside the name is doubled, so it cannot end the identifier: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

ColumnType SqliteDeclType(std::string_view decl_in) {
  ColumnType t;
  const std::string decl = Lower(decl_in);
  // Types are recognised by parts of the declaration, and the first branch that matches wins, so
  // the order of the tests decides.
  auto has = [&](const char* w) { return decl.find(w) != std::string::npos; };
  auto length = [&]() -> int32_t {
    size_t p = decl.find('(');
    if (p == std::string::npos) return -1;
    int32_t n = 0;
    bool any = false;
    for (size_t i = p + 1; i < decl.size() && decl[i] >= '0' && decl[i] <= '9'; ++i) {
      n = n * 10 + (decl[i] - '0');
      any = true;
      // Stopping here keeps the next step, at most 1000000009, within 32 bits. Such a length
      // counts as none, as does "nvarchar(max)", while "nvarchar(50)" gives 50.
      if (n > 100000000) return -1;
    }
    return any ? n : -1;
  };
  if (has("int")) {
    t.kind = ColKind::Integer;
    if (has("tinyint")) {
      t.min_int = 0;
      t.max_int = 255;
    } else if (has("smallint")) {
      t.min_int = INT16_MIN;
      t.max_int = INT16_MAX;
    } else if (!has("bigint")) {
      t.min_int = INT32_MIN;
      t.max_int = INT32_MAX;
    }
  } else if (has("char") || has("clob") || has("text")) {
    t.kind = ColKind::Text;
    if (has("char")) t.max_chars = length();
  } else if (has("date") || has("time")) {
    t.kind = ColKind::DateTime;
  } else if (has("real") || has("floa") || has("doub") || has("num") || has("dec") || has("money")) {
    t.kind = ColKind::Real;
  } else if (has("bool") || has("bit")) {
    t.kind = ColKind::Integer;
    // Both usual numbers for True, 1 and -1, fit the range.
    t.min_int = -1;
    t.max_int = 1;
  }
  return t;
}

vb::Variant CellToVariant(const Cell& c, const ColumnType& type) {
  switch (c.kind) {
    case Cell::Null: return vb::Variant::Null();
    case Cell::Int:
      if (type.kind == ColKind::DateTime) break;
      return vb::Variant(c.i);
    case Cell::Real: return vb::Variant(c.d);
    case Cell::Bool: return vb::Variant(c.i != 0);
    case Cell::Text:
    case Cell::Blob:
      if (type.kind == ColKind::DateTime) {
        // Text that is no ISO date is still returned, as a string, so a badly stored timestamp
        // does not make the row unreadable.
        if (auto d = ParseIsoDate(c.s)) return vb::Variant(*d);
      }
      return vb::Variant(std::string_view(c.s));
  }
  return vb::Variant(c.i);
}

void BindCellInto(Cell& c, const vb::Variant& v) {
  // The cell may hold an earlier value. Its text is not cleared here, since the branches that
  // return normally set it, and assigning can reuse its buffer.
  c.kind = Cell::Null;
  c.i = 0;
  c.d = 0.0;
  switch (v.type()) {
    case vb::VarType::Empty:
    case vb::VarType::Null: c.s.clear(); return;
    case vb::VarType::Boolean:
      c.kind = Cell::Int;
      // True binds as 1, not as the -1 that script arithmetic gives it.
      c.i = v.as_bool() ? 1 : 0;
      break;
    case vb::VarType::Integer:
      c.kind = Cell::Int;
      c.i = v.as_integer();
      break;
    case vb::VarType::Long:
      c.kind = Cell::Int;
      c.i = v.as_long();
      break;
    case vb::VarType::Double: {
      // Below 9.0e15 a double holds each whole number exactly, so 3000000000 binds as an integer
      // without loss, while 2.5 stays real. Infinity and NaN are kept out of the cast, where they
      // would be undefined.
      double d = v.as_double();
      // Whole numbers beyond the 32-bit range (counts, sizes) bind as integers.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
        c.kind = Cell::Int;
        c.i = static_cast<int64_t>(d);
      } else {
        c.kind = Cell::Real;
        c.d = d;
        c.s = DoubleText(d);
        return;
      }
      break;
    }
    case vb::VarType::Date: {
      // A request binds the same moment (getdate()'s) over and over: the last one's text is kept.
      thread_local uint64_t last_bits = 0;
      thread_local std::string last_text;
      const double serial = v.as_date().serial;
      // The bits are compared, so that only the identical serial reuses the text. Zero bits are a
      // valid date, day 0 at midnight, so an empty text marks the first use instead.
      uint64_t bits = 0;
      std::memcpy(&bits, &serial, sizeof bits);
      if (last_text.empty() || bits != last_bits) {
        last_text = IsoDateText(v.as_date());
        last_bits = bits;
      }
      c.kind = Cell::Text;
      c.s.assign(last_text);
      return;
    }
    case vb::VarType::String:
      c.kind = Cell::Text;
      c.s.assign(v.as_string());
      return;
    case vb::VarType::Object:
      // An object stands for its default value, which is bound by the same rules; Nothing, or an
      // object without one, is a type mismatch.
      if (!v.is_nothing() && v.as_object()->HasDefaultValue()) return BindCellInto(c, v.Value());
      throw vb::ScriptError(vb::err::kTypeMismatch);
    default: throw vb::ScriptError(vb::err::kTypeMismatch);
  }
  // A whole number: its digits.
  char text[24];
  c.s.assign(text, static_cast<size_t>(std::to_chars(text, text + sizeof text, c.i).ptr - text));
}

Cell BindCell(const vb::Variant& v) {
  Cell c;
  BindCellInto(c, v);
  return c;
}

Cell ConvertForColumn(const vb::Variant& in, const TableColumn& col) {
  // An object with a default value is replaced by it before the checks; one without is refused
  // below as not a simple value.
  vb::Variant v = in.is_object() && !in.is_nothing() && in.as_object()->HasDefaultValue() ? in.Value() : in;
  Cell c;
  if (v.is_empty() || v.is_null()) {
    if (col.not_null) BadValue(col.name, "the column does not allow Null");
    return c;
  }
  if (v.is_object() || v.is_array()) BadValue(col.name, "not a simple value");
  switch (col.type.kind) {
    case ColKind::Integer:
    case ColKind::Bool: {
      double d;
      // Booleans are taken first because CDbl would turn True into -1, and the column is to hold
      // 1.
      if (v.type() == vb::VarType::Boolean) {
        d = v.as_bool() ? 1 : 0;
      } else {
        if (!vb::IsNumeric(v)) BadValue(col.name, "not a number");
        try {
          // A conversion can fail even after IsNumeric agreed. The error is replaced so that its
          // description names the column.
          d = vb::CDbl(v);
        } catch (const vb::ScriptError&) {
          BadValue(col.name, "not a number");
        }
      }
      // A fraction is refused, not rounded: 2.5 does not become 2. NaN fails here too, as it never
      // equals itself.
      if (d != std::trunc(d)) BadValue(col.name, "not a whole number");
      if (col.type.kind == ColKind::Bool) {
        c.kind = Cell::Bool;
        // Any whole number other than 0 is stored as true, so 5 gives '1'.
        c.i = d != 0;
        c.s.assign(1, c.i ? '1' : '0');
        return c;
      }
      if (d < static_cast<double>(col.type.min_int) || d > static_cast<double>(col.type.max_int))
        BadValue(col.name, "out of the column's range");
      c.kind = Cell::Int;
      c.i = static_cast<int64_t>(d);
      c.s = std::to_string(c.i);
      return c;
    }
    case ColKind::Real: {
      if (v.type() != vb::VarType::Boolean && !vb::IsNumeric(v)) BadValue(col.name, "not a number");
      try {
        c.d = vb::CDbl(v);
      } catch (const vb::ScriptError&) {
        BadValue(col.name, "not a number");
      }
      c.kind = Cell::Real;
      c.s = DoubleText(c.d);
      return c;
    }
    case ColKind::DateTime: {
      vb::DateValue d;
      if (v.type() == vb::VarType::Date) {
        d = v.as_date();
      } else if (v.is_string()) {
        // ISO text is tried first, so its year, month and day are read by place; CDate gets the
        // other spellings.
        if (auto iso = ParseIsoDate(v.as_string())) {
          d = *iso;
        } else {
          try {
            d = vb::CDate(v);
          } catch (const vb::ScriptError&) {
            BadValue(col.name, "not a date");
          }
        }
      } else {
        // A plain number is refused here, not read as a date serial.
        BadValue(col.name, "not a date");
      }
      c.kind = Cell::Text;
      c.s = IsoDateText(d);
      return c;
    }
    case ColKind::Text: {
      c.kind = Cell::Text;
      try {
        c.s = v.is_string() ? v.as_string() : vb::CStr(v);
      } catch (const vb::ScriptError&) {
        BadValue(col.name, "not text");
      }
      // The limit counts characters, not bytes, and a negative one means no limit.
      if (col.type.max_chars >= 0 && CodePoints(c.s) > col.type.max_chars)
        BadValue(col.name, "longer than " + std::to_string(col.type.max_chars) + " characters");
      return c;
    }
    case ColKind::Other: break;
  }
  // A column of unrecognised type gets the value by its own type, without checks of range or
  // length.
  return BindCell(v);
}

}  // namespace qv::ado::detail
