// The request guard and the text helpers. Each helper body runs once per call under the error
// convention (RunHelper) with the helper's own name; the helper-table entries call the same
// bodies, so the host's calls and C++ calls behave alike. Replace_Text and DangerEncode rewrite
// their argument after every step, so a failure part-way leaves what was done so far.
#include "frame/helpers.h"

#include <array>
#include <charconv>
#include <initializer_list>

#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::frame {

namespace {

// The guard's word list, tested in this order.
constexpr std::array<std::string_view, 19> kGuardWords = {
    "'",     ";", "and", "(",   ")",   "exec",   "insert",   "select", "delete", "update",
    "count", "*", "%",   "chr", "mid", "master", "truncate", "char",   "declare"};

// The first bytes of the words, in either case: a byte no word starts with is passed at once.
constexpr std::array<bool, 256> kGuardStarts = [] {
  std::array<bool, 256> starts{};
  for (std::string_view w : kGuardWords) {
    const auto c = static_cast<unsigned char>(w[0]);
    starts[c] = true;
    if (c >= 'a' && c <= 'z') starts[c - 'a' + 'A'] = true;
  }
  return starts;
}();

// Whether the text holds one of the words (which are lower case), in any case, read in one pass.
bool HoldsGuardWord(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    if (!kGuardStarts[static_cast<unsigned char>(value[i])]) continue;
    const std::string_view rest = value.substr(i);
    for (std::string_view w : kGuardWords) {
      if (vb::StartsWithIgnoreCase(rest, w)) return true;
    }
  }
  return false;
}

bool HoldsGuardWord(const web::Collection& c) {
  for (const std::string& key : c.Keys()) {
    if (HoldsGuardWord(c.ItemText(key))) return true;
  }
  return false;
}

}  // namespace

namespace detail {

void ReplaceTextBody(Variant& fString, Variant& result) {
  if (fString.Value().is_null()) {
    result = Variant("");
    return;
  }
  fString = Variant(vb::Trim(fString.Text()));
  fString = Variant(vb::Replace(fString.as_string(), "'", "''"));
  fString = Variant(vb::Replace(fString.as_string(), ";", "；"));
  fString = Variant(vb::Replace(fString.as_string(), "--", "—"));
  fString = Variant(Server().HTMLEncode(fString.as_string()));
  result = fString;
}

void CheckStrBody(const Variant& Chkstr, Variant& result) { result = Variant(CheckStrText(Chkstr)); }

void ChkrequestBody(const Variant& Para, Variant& result) {
  result = Variant(false);
  Variant v = Para.Value();
  if (v.is_null()) return;
  if (vb::Trim(v.Text()).empty()) return;
  if (vb::IsNumeric(v)) result = Variant(true);
}

namespace {

// The parts of a date as FormatDate writes them: the year as it is, month and day in two digits.
struct DateTexts {
  char year[12] = {}, month[3] = {}, day[3] = {};
  size_t year_size = 0, month_size = 0, day_size = 0;

  DateTexts() = default;  // Null: the separators alone
  explicit DateTexts(const vb::YearMonthDay& date) {
    year_size = static_cast<size_t>(std::to_chars(year, year + sizeof year, date.year).ptr - year);
    month_size = TwoDigits(month, date.month);
    day_size = TwoDigits(day, date.day);
  }
  static size_t TwoDigits(char* out, int v) {
    if (v < 10) {
      out[0] = '0';
      out[1] = static_cast<char>('0' + v);
      return size_t{2};
    }
    return static_cast<size_t>(std::to_chars(out, out + 2, v).ptr - out);
  }
};

// The date in `style` 1 to 4; false (nothing written) for any other style.
bool StyledDate(std::string& out, const DateTexts& d, double style) {
  const std::string_view y(d.year, d.year_size), m(d.month, d.month_size), dd(d.day, d.day_size);
  auto join = [&](std::initializer_list<std::string_view> parts) {
    size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    out.reserve(out.size() + size);
    for (std::string_view part : parts) out.append(part);
    return true;
  };
  if (style == 1) return join({y, "年", m, "月", dd, "日"});
  if (style == 2) return join({y, "/", m, "/", dd});
  if (style == 3) return join({m, "/", dd});
  if (style == 4) return join({y, "\\", m, "\\", dd});
  return false;
}

}  // namespace

void FormatDateBody(const Variant& DT, const Variant& tp, Variant& result) {
  Variant d = DT.Value();
  const DateTexts texts = d.is_null() ? DateTexts() : DateTexts(vb::DateOf(d));
  Variant t = tp.Value();
  if (t.is_null() || t.is_empty()) return;
  if (t.is_string() && !vb::IsNumeric(t)) throw vb::ScriptError(vb::err::kTypeMismatch);
  std::string text;
  if (StyledDate(text, texts, vb::CDbl(t))) result = Variant(std::move(text));
}

void DangerEncodeBody(Variant& fString, Variant& result) {
  if (fString.Value().is_null()) return;  // Empty
  fString = Variant(vb::Replace(fString.Text(), "\r", ""));
  fString = Variant(vb::Replace(fString.as_string(), "\n", ""));
  fString = Variant(vb::Replace(fString.as_string(), "'", "\""));
  fString = Variant(vb::Trim(fString.as_string()));
  result = fString;
}

}  // namespace detail

Variant RequestHasNoSqlWords() {
  bool hit = false;
  try {
    const web::Request& req = Request();
    if (!req.QueryStringText().empty()) hit = HoldsGuardWord(req.QueryString());
    if (!hit && !req.FormText().empty()) hit = HoldsGuardWord(req.Form());
  } catch (...) {
    hit = true;  // a request that cannot be read counts as a hit
  }
  if (!hit) return Variant(true);
  resume_next([] { Response().Write(Variant(kGuardMessage)); });
  return Variant();
}

bool RequestIsClean() {
  Variant r = RequestHasNoSqlWords();
  return r.type() == vb::VarType::Boolean && r.as_bool();
}

std::string CheckStrText(const Variant& v) {
  Variant object_value;  // an object's default value; any other value is read where it is
  const Variant& value = v.is_object() ? (object_value = v.Value()) : v;
  if (value.is_null()) return "";
  return CheckStrText(value.Text());
}

std::string CheckStrText(std::string s) {
  // A text without a quote, a semicolon or a hyphen has nothing to take out.
  if (s.find_first_of("';-") == std::string::npos) return s;
  s = vb::Replace(s, "'", "");
  s = vb::Replace(s, ";", "");
  return vb::Replace(s, "--", "");
}

Variant Replace_Text(PageObject& page, Variant& fString) {
  return RunHelper(page, "Replace_Text", [&](Variant& r) { detail::ReplaceTextBody(fString, r); });
}

Variant checkStr(PageObject& page, Variant& Chkstr) {
  return RunHelper(page, "checkStr", [&](Variant& r) { detail::CheckStrBody(Chkstr, r); });
}

Variant Chkrequest(PageObject& page, Variant& Para) {
  return RunHelper(page, "Chkrequest", [&](Variant& r) { detail::ChkrequestBody(Para, r); });
}

Variant FormatDate(PageObject& page, Variant& DT, Variant& tp) {
  return RunHelper(page, "FormatDate", [&](Variant& r) { detail::FormatDateBody(DT, tp, r); });
}

bool AppendFormatDate(std::string& out, const Variant& DT, int style) {
  if (DT.type() != vb::VarType::Date) return false;
  vb::YearMonthDay date;
  try {
    date = vb::DateOf(DT);
  } catch (...) {
    return false;  // the helper meets the same failure
  }
  return detail::StyledDate(out, detail::DateTexts(date), style);
}

Variant DangerEncode(PageObject& page, Variant& fString) {
  return RunHelper(page, "DangerEncode", [&](Variant& r) { detail::DangerEncodeBody(fString, r); });
}

}  // namespace qv::frame
