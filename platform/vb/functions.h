// The script runtime's conversion and string functions, with the script language's semantics:
// character counts are code points of the UTF-8 text, Trim removes U+0020 only, numeric
// conversions round half to even and raise Overflow out of range, Null raises Invalid use of Null
// where the script language does. All functions are pure (but Now and friends, which read the
// Clock) and safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/variant.h"

namespace qv::vb {

// ---- Conversions -------------------------------------------------------------------------
std::string CStr(const Variant& v);  // Null: Invalid use of Null
int16_t CInt(const Variant& v);      // half to even; Overflow; "" or junk: Type mismatch
int32_t CLng(const Variant& v);      // as CInt; "," reads as a digit-group separator
double CDbl(const Variant& v);
bool CBool(const Variant& v);
DateValue CDate(const Variant& v);  // locale formats ("2008-5-1 9:05:00") and ISO forms
Variant CVar(const Variant& v);

bool IsNumeric(const Variant& v);  // blanks, sign, digits with grouping, decimals, exponent
bool IsDate(const Variant& v);
inline bool IsNull(const Variant& v) { return v.is_null(); }
inline bool IsEmpty(const Variant& v) { return v.is_empty(); }
inline bool IsArray(const Variant& v) { return v.is_array(); }
inline bool IsObject(const Variant& v) { return v.is_object(); }
std::string TypeName(const Variant& v);

// ---- Strings (code-point based) -----------------------------------------------------------
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string LCase(std::string_view s);  // ASCII letters only; other characters unchanged
std::string UCase(std::string_view s);
namespace detail {
// Names are hashed eight bytes at a step: the bytes of a word with the ASCII capitals made
// small and every other byte as it is (the folding of LCase).
constexpr uint64_t FoldAsciiCase(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t low = w & (0x7F * kOnes);                 // each byte below 0x80, so no carry leaves it
  const uint64_t from_a = low + (0x80 - 'A') * kOnes;      // top bit: byte >= 'A'
  const uint64_t past_z = low + (0x80 - 'Z' - 1) * kOnes;  // top bit: byte > 'Z'
  const uint64_t capital = from_a & ~past_z & ~w & (0x80 * kOnes);
  return w | (capital >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}
// Eight bytes from `p`.
inline uint64_t LoadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
// The bytes of a text shorter than eight (1 to 7), in a word: positions that depend on the
// length alone, so two texts of one length are compared byte for byte.
inline uint64_t LoadShort(const char* p, size_t n) {
  if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return lo | (static_cast<uint64_t>(hi) << 32);
  }
  return static_cast<unsigned char>(p[0]) | (static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
         (static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
}
// Calls `each` with the folded words of `s`: whole words, then the last eight bytes (which may
// overlap the words before them) or, for a text shorter than a word, its bytes as LoadShort
// takes them; `each` returns false to stop. Two texts of one length give their words from the
// same places, so texts equal but for case give equal words.
template <class Each>
inline bool ForEachFoldedWord(std::string_view s, Each each) {
  const size_t n = s.size();
  if (n == 0) return true;
  if (n < 8) return each(FoldAsciiCase(LoadShort(s.data(), n)));
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (!each(FoldAsciiCase(LoadWord(s.data() + i)))) return false;
  if (i < n) return each(FoldAsciiCase(LoadWord(s.data() + n - 8)));
  return true;
}
}  // namespace detail

// Equal texts when ASCII letters are compared without regard to case (LCase of both equal).
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i], y = b[i];
    if (x == y) continue;
    // Otherwise only the two cases of one ASCII letter, which differ in bit 0x20, are equal.
    if ((x ^ y) != 0x20) return false;
    const char lower = static_cast<char>(x | 0x20);
    if (lower < 'a' || lower > 'z') return false;
  }
  return true;
}
// Whether `text` starts (ends) with `part`, compared as EqualsIgnoreCase compares.
inline bool StartsWithIgnoreCase(std::string_view text, std::string_view part) {
  return text.size() >= part.size() && EqualsIgnoreCase(text.substr(0, part.size()), part);
}
inline bool EndsWithIgnoreCase(std::string_view text, std::string_view part) {
  return text.size() >= part.size() && EqualsIgnoreCase(text.substr(text.size() - part.size()), part);
}

// Hash and equality of names compared as EqualsIgnoreCase compares them, for maps that find a
// name by any spelling without building a lower-case copy (both are transparent):
//   std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> slots;  slots.find(name_view)
struct NoCaseHash {
  using is_transparent = void;
  // Not noexcept on purpose: libstdc++ then keeps each key's hash in its node, where it would
  // otherwise hash the keys again while it walks a bucket.
  size_t operator()(std::string_view s) const {
    // The folded words and the length, mixed so that the low bits (which open-addressed
    // tables take) depend on every byte.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (s.size() * 0xC2B2AE3D27D4EB4Full);
    detail::ForEachFoldedWord(s, [&](uint64_t w) {
      h = (h ^ w) * 0x9FB21C651E98DF25ull;
      h ^= h >> 29;
      return true;
    });
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<size_t>(h);
  }
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsIgnoreCase(a, b); }
};
int32_t Len(std::string_view s);
std::string Left(std::string_view s, int32_t n);
std::string Right(std::string_view s, int32_t n);
std::string Mid(std::string_view s, int32_t start);  // 1-based
std::string Mid(std::string_view s, int32_t start, int32_t length);
int32_t InStr(std::string_view s, std::string_view find);  // 1-based, 0 when absent
int32_t InStr(int32_t start, std::string_view s, std::string_view find);
int32_t InStrRev(std::string_view s, std::string_view find);
std::string Replace(std::string_view s, std::string_view find, std::string_view with);
std::vector<std::string> Split(std::string_view s, std::string_view delimiter = " ");  // "" gives none
std::string Join(const std::vector<std::string>& parts, std::string_view delimiter);
std::string Space(int32_t n);
std::string Chr(int32_t code);    // code point as UTF-8
int32_t Asc(std::string_view s);  // first code point

// ---- Dates ---------------------------------------------------------------------------------
DateValue DateSerial(int year, int month, int day);
DateValue TimeSerial(int hour, int minute, int second);
DateValue MakeDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
int Year(const Variant& d);
int Month(const Variant& d);
int Day(const Variant& d);
int Hour(const Variant& d);
int Minute(const Variant& d);
int Second(const Variant& d);
int Weekday(const Variant& d);  // 1 = Sunday
// Year, Month and Day of one date at once (one conversion and one calendar reckoning).
struct YearMonthDay {
  int year, month, day;
};
YearMonthDay DateOf(const Variant& d);
DateValue Now();
DateValue Date();
DateValue Time();
double Timer();  // seconds since midnight
// interval: "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s"
DateValue DateAdd(std::string_view interval, double number, const Variant& date);
int64_t DateDiff(std::string_view interval, const Variant& date1, const Variant& date2);
// "yyyy-M-d", "H:mm:ss", or both; a date without time prints without time.
std::string DateText(DateValue d);
// "YYYY-MM-DD HH:MM:SS", as the databases store timestamps.
std::string IsoText(DateValue d);

// ---- Numbers -------------------------------------------------------------------------------
// FormatNumber(value, digits after the point (-1: 2), leading zero, parens for negative, grouping)
std::string FormatNumber(const Variant& v, int digits = -1, bool leading_zero = true, bool parens_negative = false,
                         bool group = true);
Variant Int(const Variant& v);
Variant Fix(const Variant& v);
Variant Abs(const Variant& v);
int32_t Round(double d);           // half to even, to a Long
std::string NumberText(double d);  // the text form of a Double ("0.5", "1E+20")

// ---- Operators -----------------------------------------------------------------------------
// Comparison with the script language's rules (number vs numeric text compares as numbers,
// Empty as 0 or ""): <0, 0, >0. Null on either side: returns std::nullopt-like 2 (see CompareResult).
enum class CompareResult { Less, Equal, Greater, Null };
CompareResult Compare(const Variant& a, const Variant& b);
bool Equals(const Variant& a, const Variant& b);  // Compare == Equal (Null gives false)
// True when a stored value equals the number `n`: a number, or a numeric text (a flag "1", a
// Long 1). False for Null, Empty, an array, an object and text that is not numeric.
bool IsNumber(const Variant& value, double n);
Variant Add(const Variant& a, const Variant& b);     // `+`: numbers add, two texts join
Variant Concat(const Variant& a, const Variant& b);  // `&`
Variant operator+(const Variant& a, const Variant& b);

}  // namespace qv::vb
