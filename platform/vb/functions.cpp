// Conversions, string functions, number formatting and operators of the script runtime.
// What must stay true here: numeric text is read by one parser (ParseNumber) so that IsNumeric,
// CLng, CDbl, comparison and `+` always agree; string functions count code points, and a byte
// that is not part of a valid UTF-8 sequence counts as one character.
#include "platform/vb/functions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/vb/internal.h"
#include "platform/vb/locale.h"

namespace qv::vb {
namespace detail {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

ParseStatus ParseNumber(std::string_view s, double& out) {
  const Locale& loc = Locale::Current();
  size_t i = 0, n = s.size();
  while (i < n && IsBlank(s[i])) ++i;
  std::string clean;
  clean.reserve(n);
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    if (negative) clean += '-';
    ++i;
  }
  bool any_digit = false;
  int64_t whole = 0;  // the integer part while it is exact
  int whole_digits = 0;
  while (i < n) {
    if (IsDigit(s[i])) {
      clean += s[i];
      any_digit = true;
      if (whole_digits < 15) whole = whole * 10 + (s[i] - '0');
      if (whole != 0) ++whole_digits;
    } else if (s[i] == loc.group_separator && any_digit) {
      // Digit grouping is read, not checked: "1,234" and "3," are both numbers.
    } else {
      break;
    }
    ++i;
  }
  bool plain_integer = true;
  if (i < n && s[i] == loc.decimal_point) {
    plain_integer = false;
    clean += '.';
    ++i;
    while (i < n && IsDigit(s[i])) {
      clean += s[i];
      any_digit = true;
      ++i;
    }
  }
  if (!any_digit) return ParseStatus::Invalid;
  bool negative_exponent = false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    plain_integer = false;
    clean += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      negative_exponent = s[i] == '-';
      clean += s[i];
      ++i;
    }
    if (i >= n || !IsDigit(s[i])) return ParseStatus::Invalid;
    while (i < n && IsDigit(s[i])) clean += s[i++];
  }
  while (i < n && IsBlank(s[i])) ++i;
  if (i != n) return ParseStatus::Invalid;
  if (plain_integer && whole_digits <= 15) {
    // Up to 15 digits convert exactly; no need for the general reader.
    out = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
    return ParseStatus::Ok;
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (!negative_exponent) return ParseStatus::Overflow;
    value = 0;
  } else if (ec != std::errc() || ptr != clean.data() + clean.size()) {
    return ParseStatus::Invalid;
  }
  if (!std::isfinite(value)) return ParseStatus::Overflow;
  out = value;
  return ParseStatus::Ok;
}

}  // namespace detail

namespace {

[[noreturn]] void Raise(int32_t number) { throw ScriptError(number); }

// The error for a variant that holds an object where a plain value is needed.
[[noreturn]] void RaiseForObject(const Variant& v) {
  if (v.is_nothing()) Raise(err::kObjectRequired);
  Raise(err::kTypeMismatch);
}

// A Date serial as a linear number of days, so that dates before 1899-12-30 order correctly.
double LinearSerial(double serial) {
  if (serial >= 0) return serial;
  const double day = std::trunc(serial);
  return day + std::fabs(serial - day);
}

double ToDouble(const Variant& v0) {
  Variant holder;
  const Variant& v = detail::Resolve(v0, holder);
  switch (v.type()) {
    case VarType::Empty: return 0;
    case VarType::Null: Raise(err::kInvalidUseOfNull);
    case VarType::Boolean: return v.as_bool() ? -1 : 0;
    case VarType::Integer: return v.as_integer();
    case VarType::Long: return v.as_long();
    case VarType::Double: return v.as_double();
    case VarType::Date: return v.as_date().serial;
    case VarType::String: {
      double d = 0;
      switch (detail::ParseNumber(v.as_string(), d)) {
        case detail::ParseStatus::Ok: return d;
        case detail::ParseStatus::Overflow: Raise(err::kOverflow);
        case detail::ParseStatus::Invalid: Raise(err::kTypeMismatch);
      }
      Raise(err::kTypeMismatch);
    }
    case VarType::Object: RaiseForObject(v);
    case VarType::Array: Raise(err::kTypeMismatch);
  }
  Raise(err::kTypeMismatch);
}

double RoundHalfEven(double d) {
  const double f = std::floor(d);
  const double diff = d - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// Byte length of the character at i: a valid UTF-8 sequence, or one stray byte.
size_t CharLen(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (n == 1 || i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// The length of the leading run of ASCII bytes of `s`: each of them is one character.
size_t AsciiPrefix(std::string_view s) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= s.size(); i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, sizeof word);
    if (word & kHighBits) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

// Byte offset of the character with 0-based index `chars` (the size when past the end).
size_t ByteOffset(std::string_view s, int64_t chars) {
  if (chars <= 0) return 0;
  // An ASCII run counts one character a byte.
  const size_t ascii =
      AsciiPrefix(s.substr(0, static_cast<size_t>(std::min<int64_t>(chars, static_cast<int64_t>(s.size())))));
  size_t i = ascii;
  chars -= static_cast<int64_t>(ascii);
  while (chars > 0 && i < s.size()) {
    i += CharLen(s, i);
    --chars;
  }
  return i;
}

// Whether the `n` bytes at boundary `at` end at a character boundary too (in malformed text a
// lone lead byte would otherwise match the first byte of a whole character).
bool EndsAtBoundary(std::string_view s, size_t at, size_t n) {
  size_t j = at;
  while (j < at + n) j += CharLen(s, j);
  return j == at + n;
}

// Finds `find` at or after byte `from` (a boundary), as whole characters: starting and ending
// at character boundaries; npos when absent.
size_t FindAtBoundary(std::string_view s, std::string_view find, size_t from) {
  size_t i = from;    // the boundary walk, never past the next candidate
  size_t pos = from;  // where the next search begins
  for (;;) {
    const size_t at = s.find(find, pos);
    if (at == std::string_view::npos) return at;
    if (i < at) i += AsciiPrefix(s.substr(i, at - i));
    while (i < at) i += CharLen(s, i);
    if (i == at && EndsAtBoundary(s, at, find.size())) return at;
    // The match began or ended inside a character (only possible in malformed text).
    pos = at + 1;
  }
}

std::string AsciiCase(std::string_view s, bool upper) {
  std::string r(s);
  const char from = upper ? 'a' : 'A';
  const char shift = upper ? 'A' - 'a' : 'a' - 'A';
  for (char& c : r)
    if (static_cast<unsigned>(c - from) < 26u) c = static_cast<char>(c + shift);
  return r;
}

int CompareNumbers(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

CompareResult FromInt(int c) {
  return c < 0 ? CompareResult::Less : c > 0 ? CompareResult::Greater : CompareResult::Equal;
}

// A numeric operand of `+`: its value and its rank (1 Integer, 2 Long, 3 Double, 4 Date).
struct Operand {
  double value;
  int rank;
};

Operand NumericOperand(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return {0, 1};
    case VarType::Boolean: return {v.as_bool() ? -1.0 : 0.0, 1};
    case VarType::Integer: return {static_cast<double>(v.as_integer()), 1};
    case VarType::Long: return {static_cast<double>(v.as_long()), 2};
    case VarType::Double: return {v.as_double(), 3};
    case VarType::Date: return {v.as_date().serial, 4};
    case VarType::String: return {ToDouble(v), 3};
    default: RaiseForObject(v);
  }
}

}  // namespace

// ---- Conversions -------------------------------------------------------------------------

std::string CStr(const Variant& v0) {
  Variant holder;
  const Variant& v = detail::Resolve(v0, holder);
  if (v.is_null()) Raise(err::kInvalidUseOfNull);
  if (v.is_object()) RaiseForObject(v);
  return v.Text();
}

int16_t CInt(const Variant& v) {
  const double r = RoundHalfEven(ToDouble(v));
  if (!(r >= -32768.0 && r <= 32767.0)) Raise(err::kOverflow);
  return static_cast<int16_t>(r);
}

int32_t CLng(const Variant& v) {
  const double r = RoundHalfEven(ToDouble(v));
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(err::kOverflow);
  return static_cast<int32_t>(r);
}

double CDbl(const Variant& v) { return ToDouble(v); }

bool CBool(const Variant& v0) {
  Variant holder;
  const Variant& v = detail::Resolve(v0, holder);
  if (v.is_string()) {
    std::string_view s = v.as_string();
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    const std::string lower = AsciiCase(s, false);
    if (lower == "true") return true;
    if (lower == "false") return false;
  }
  return ToDouble(v) != 0;
}

Variant CVar(const Variant& v) { return v.Value(); }

bool IsNumeric(const Variant& v0) {
  Variant holder;
  const Variant* resolved = &v0;
  try {
    resolved = &detail::Resolve(v0, holder);
  } catch (const ScriptError&) {
    return false;  // an object whose default value fails is no number
  }
  const Variant& v = *resolved;
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double: return true;
    case VarType::String: {
      double d;
      return detail::ParseNumber(v.as_string(), d) == detail::ParseStatus::Ok;
    }
    default: return false;
  }
}

std::string TypeName(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Boolean: return "Boolean";
    case VarType::Integer: return "Integer";
    case VarType::Long: return "Long";
    case VarType::Double: return "Double";
    case VarType::Date: return "Date";
    case VarType::String: return "String";
    case VarType::Object: return v.is_nothing() ? "Nothing" : v.as_object()->TypeName();
    case VarType::Array: return "Variant()";
  }
  return "";
}

// ---- Strings -------------------------------------------------------------------------------

std::string LTrim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

std::string RTrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string LCase(std::string_view s) { return AsciiCase(s, false); }
std::string UCase(std::string_view s) { return AsciiCase(s, true); }

int32_t Len(std::string_view s) {
  const size_t ascii = AsciiPrefix(s);
  auto n = static_cast<int32_t>(ascii);
  for (size_t i = ascii; i < s.size(); i += CharLen(s, i)) ++n;
  return n;
}

std::string Left(std::string_view s, int32_t n) {
  if (n < 0) Raise(err::kInvalidProcedureCall);
  return std::string(s.substr(0, ByteOffset(s, n)));
}

std::string Right(std::string_view s, int32_t n) {
  if (n < 0) Raise(err::kInvalidProcedureCall);
  const int32_t len = Len(s);
  if (n >= len) return std::string(s);
  return std::string(s.substr(ByteOffset(s, len - n)));
}

std::string Mid(std::string_view s, int32_t start) {
  if (start < 1) Raise(err::kInvalidProcedureCall);
  return std::string(s.substr(ByteOffset(s, start - 1)));
}

std::string Mid(std::string_view s, int32_t start, int32_t length) {
  if (start < 1 || length < 0) Raise(err::kInvalidProcedureCall);
  const size_t from = ByteOffset(s, start - 1);
  const std::string_view rest = s.substr(from);
  return std::string(rest.substr(0, ByteOffset(rest, length)));
}

int32_t InStr(std::string_view s, std::string_view find) { return InStr(1, s, find); }

int32_t InStr(int32_t start, std::string_view s, std::string_view find) {
  if (start < 1) Raise(err::kInvalidProcedureCall);
  if (s.empty()) return 0;
  if (find.empty()) return start <= Len(s) ? start : 0;
  const size_t from = ByteOffset(s, start - 1);
  const size_t at = FindAtBoundary(s, find, from);
  if (at == std::string_view::npos) return 0;
  return Len(s.substr(0, at)) + 1;
}

int32_t InStrRev(std::string_view s, std::string_view find) {
  if (s.empty()) return 0;
  if (find.empty()) return Len(s);
  int32_t pos = 0, index = 1;
  for (size_t i = 0; i + find.size() <= s.size(); i += CharLen(s, i), ++index)
    if (s.compare(i, find.size(), find) == 0 && EndsAtBoundary(s, i, find.size())) pos = index;
  return pos;
}

std::string Replace(std::string_view s, std::string_view find, std::string_view with) {
  if (find.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  for (;;) {
    const size_t at = FindAtBoundary(s, find, pos);
    if (at == std::string_view::npos) break;
    out.append(s.substr(pos, at - pos));
    out.append(with);
    pos = at + find.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::vector<std::string> Split(std::string_view s, std::string_view delimiter) {
  std::vector<std::string> parts;
  if (s.empty()) return parts;
  if (delimiter.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  size_t pos = 0;
  for (;;) {
    const size_t at = FindAtBoundary(s, delimiter, pos);
    if (at == std::string_view::npos) break;
    parts.emplace_back(s.substr(pos, at - pos));
    pos = at + delimiter.size();
  }
  parts.emplace_back(s.substr(pos));
  return parts;
}

std::string Join(const std::vector<std::string>& parts, std::string_view delimiter) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(delimiter);
    out.append(parts[i]);
  }
  return out;
}

std::string Space(int32_t n) {
  if (n < 0) Raise(err::kInvalidProcedureCall);
  return std::string(static_cast<size_t>(n), ' ');
}

std::string Chr(int32_t code) {
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) Raise(err::kInvalidProcedureCall);
  const uint32_t c = static_cast<uint32_t>(code);
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

int32_t Asc(std::string_view s) {
  if (s.empty()) Raise(err::kInvalidProcedureCall);
  const size_t n = CharLen(s, 0);
  const unsigned char c0 = static_cast<unsigned char>(s[0]);
  if (n == 1) return c0;
  uint32_t cp = c0 & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return static_cast<int32_t>(cp);
}

// ---- Numbers -------------------------------------------------------------------------------

std::string NumberText(double d) {
  if (d == 0) return "0";  // also -0
  // Up to 15 significant digits, exponent form outside 1E-5 .. 1E+15 ("1E+20", "-1.5E-07").
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  std::string out(buf, end);
  const size_t e = out.find('e');
  if (e != std::string::npos) {
    out[e] = 'E';
    // Two exponent digits at least, as "1E+20" and "1.5E-07".
    if (out.size() - e == 3) out.insert(e + 2, 1, '0');
  }
  return out;
}

int32_t Round(double d) {
  const double r = RoundHalfEven(d);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(err::kOverflow);
  return static_cast<int32_t>(r);
}

std::string FormatNumber(const Variant& v0, int digits, bool leading_zero, bool parens_negative, bool group) {
  if (digits == -1) digits = 2;
  if (digits < 0 || digits > 255) Raise(err::kInvalidProcedureCall);
  Variant holder;
  const Variant& v = detail::Resolve(v0, holder);
  if (v.is_null()) Raise(err::kInvalidUseOfNull);
  const double value = ToDouble(v);
  // No script value is NaN or infinite (arithmetic that would give one overflows): such a
  // double is an overflow here too.
  if (!std::isfinite(value)) Raise(err::kOverflow);

  std::string int_part, frac_part;
  const double magnitude = std::fabs(value);
  if (magnitude < 1e15 && magnitude == std::trunc(magnitude)) {
    // A whole number of at most 15 digits: its 15 significant digits are exact and every place
    // after the point is 0, so nothing rounds.
    if (magnitude != 0) int_part = std::to_string(static_cast<int64_t>(magnitude));
  } else {
    // The value as 15 significant decimal digits d1 d2 ... (value = 0.d1d2... * 10^int_len),
    // rounded half away from zero at `digits` places, the way the regional number format rounds.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    if (ec != std::errc()) Raise(err::kOverflow);
    std::string mantissa;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') mantissa += *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    int int_len = exponent + 1;
    const int keep = int_len + digits;  // significant digits that stay
    if (keep < 0) {
      mantissa.clear();
    } else if (keep < static_cast<int>(mantissa.size())) {
      const bool up = mantissa[keep] >= '5';
      mantissa.resize(keep);
      if (up) {
        int i = keep - 1;
        while (i >= 0 && mantissa[i] == '9') mantissa[i--] = '0';
        if (i >= 0) {
          ++mantissa[i];
        } else {
          mantissa.insert(mantissa.begin(), '1');
          ++int_len;
        }
      }
    }
    // Spread the digits around the decimal point.
    if (int_len > 0) {
      const size_t n = static_cast<size_t>(int_len);
      int_part = mantissa.substr(0, std::min(mantissa.size(), n));
      int_part.resize(n, '0');
      if (mantissa.size() > n) frac_part = mantissa.substr(n);
    } else {
      frac_part.assign(static_cast<size_t>(-int_len), '0');
      frac_part += mantissa;
    }
    const size_t first_digit = int_part.find_first_not_of('0');
    int_part.erase(0, first_digit == std::string::npos ? int_part.size() : first_digit);
  }
  frac_part.resize(static_cast<size_t>(digits), '0');
  const bool is_zero = int_part.empty() && frac_part.find_first_not_of('0') == std::string::npos;
  if (int_part.empty() && (leading_zero || digits == 0)) int_part.assign(1, '0');

  const Locale& loc = Locale::Current();
  std::string out;
  if (group && loc.group_size > 0) {
    const size_t g = static_cast<size_t>(loc.group_size);
    for (size_t i = 0; i < int_part.size(); ++i) {
      if (i > 0 && (int_part.size() - i) % g == 0) out += loc.group_separator;
      out += int_part[i];
    }
  } else {
    out = int_part;
  }
  if (digits > 0) {
    out += loc.decimal_point;
    out += frac_part;
  }
  // A value that rounds to zero shows no sign.
  if (value < 0 && !is_zero) out = parens_negative ? "(" + out + ")" : "-" + out;
  return out;
}

namespace {
// Int and Fix: whole numbers stay as they are, others are cut by `cut` (floor or trunc).
Variant WholePart(const Variant& v0, double (*cut)(double)) {
  Variant holder;
  const Variant& v = detail::Resolve(v0, holder);
  switch (v.type()) {
    case VarType::Null: return v;
    case VarType::Empty: return Variant(int16_t{0});
    case VarType::Boolean: return Variant(static_cast<int16_t>(v.as_bool() ? -1 : 0));
    case VarType::Integer:
    case VarType::Long: return v;
    case VarType::Date: return Variant(DateValue{cut(v.as_date().serial)});
    default: return Variant(cut(ToDouble(v)));
  }
}
}  // namespace

Variant Int(const Variant& v) {
  return WholePart(v, [](double d) { return std::floor(d); });
}

Variant Fix(const Variant& v) {
  return WholePart(v, [](double d) { return std::trunc(d); });
}

Variant Abs(const Variant& v0) {
  Variant holder;
  const Variant& v = detail::Resolve(v0, holder);
  switch (v.type()) {
    case VarType::Null: return v;
    case VarType::Empty: return Variant(int16_t{0});
    case VarType::Boolean: return Variant(static_cast<int16_t>(v.as_bool() ? 1 : 0));
    case VarType::Integer: {
      const int32_t a = std::abs(int32_t{v.as_integer()});
      if (a > 32767) return Variant(a);  // Abs(-32768) no longer fits an Integer
      return Variant(static_cast<int16_t>(a));
    }
    case VarType::Long: {
      const int64_t a = std::abs(int64_t{v.as_long()});
      return Variant(a);  // Abs(-2147483648) becomes a Double
    }
    default: return Variant(std::fabs(ToDouble(v)));
  }
}

// ---- Operators -----------------------------------------------------------------------------

CompareResult Compare(const Variant& a0, const Variant& b0) {
  Variant ha, hb;
  const Variant& a = detail::Resolve(a0, ha);
  const Variant& b = detail::Resolve(b0, hb);
  for (const Variant* v : {&a, &b})
    if (v->is_object() || v->is_array()) RaiseForObject(*v);
  if (a.is_null() || b.is_null()) return CompareResult::Null;
  if (a.is_empty() && b.is_empty()) return CompareResult::Equal;
  if (a.is_string() && b.is_string()) return FromInt(a.as_string().compare(b.as_string()));
  if (a.is_empty())
    return b.is_string() ? FromInt(std::string_view().compare(b.as_string()))
                         : FromInt(CompareNumbers(0, ToDouble(b)));
  if (b.is_empty())
    return a.is_string() ? FromInt(a.as_string().compare(std::string_view()))
                         : FromInt(CompareNumbers(ToDouble(a), 0));
  auto number_of = [](const Variant& v) {
    return v.type() == VarType::Date ? LinearSerial(v.as_date().serial) : ToDouble(v);
  };
  if (!a.is_string() && !b.is_string()) return FromInt(CompareNumbers(number_of(a), number_of(b)));
  // A number against text: dates against date text, numbers against numeric text; any other
  // text sorts after every number.
  const bool text_first = a.is_string();
  const Variant& num = text_first ? b : a;
  const std::string& text = text_first ? a.as_string() : b.as_string();
  int c;  // number compared with text
  DateValue d;
  double x;
  if (num.type() == VarType::Date && detail::ParseDate(text, d)) {
    c = CompareNumbers(number_of(num), LinearSerial(d.serial));
  } else if (detail::ParseNumber(text, x) == detail::ParseStatus::Ok) {
    c = CompareNumbers(number_of(num), num.type() == VarType::Date ? LinearSerial(x) : x);
  } else {
    c = -1;
  }
  return FromInt(text_first ? -c : c);
}

bool Equals(const Variant& a, const Variant& b) { return Compare(a, b) == CompareResult::Equal; }

bool IsNumber(const Variant& value, double n) {
  const Variant v = value.Value();
  if (v.is_empty() || v.is_null() || v.is_array() || v.is_object()) return false;
  if (v.is_string() && !IsNumeric(v)) return false;
  return CDbl(v) == n;
}

Variant Add(const Variant& a0, const Variant& b0) {
  Variant ha, hb;
  const Variant& a = detail::Resolve(a0, ha);
  const Variant& b = detail::Resolve(b0, hb);
  for (const Variant* v : {&a, &b})
    if (v->is_object() || v->is_array()) RaiseForObject(*v);
  if (a.is_null() || b.is_null()) return Variant::Null();
  if (a.is_string() && b.is_string()) return Variant(a.as_string() + b.as_string());
  if (a.is_empty() && b.is_string()) return b;
  if (b.is_empty() && a.is_string()) return a;
  const Operand x = NumericOperand(a);
  const Operand y = NumericOperand(b);
  const int rank = std::max(x.rank, y.rank);
  const double sum = x.value + y.value;
  switch (rank) {
    case 1:
      if (sum >= -32768 && sum <= 32767) return Variant(static_cast<int16_t>(sum));
      return Variant(static_cast<int32_t>(sum));
    case 2: return Variant(static_cast<int64_t>(sum));  // a Double once it leaves the Long range
    case 3:
      if (!std::isfinite(sum)) Raise(err::kOverflow);
      return Variant(sum);
    default: return Variant(detail::CheckedDate(sum));
  }
}

Variant Concat(const Variant& a, const Variant& b) {
  Variant hx, hy;
  const Variant& x = detail::Resolve(a, hx);
  const Variant& y = detail::Resolve(b, hy);
  if (x.is_null() && y.is_null()) return Variant::Null();
  return Variant(x.Text() + y.Text());
}

Variant operator+(const Variant& a, const Variant& b) { return Add(a, b); }

}  // namespace qv::vb
