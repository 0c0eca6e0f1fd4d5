// Shared readings of page values; see page_values.h.
#include "frame/page_values.h"

#include <cmath>
#include <functional>
#include <limits>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/paging.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::frame {

// Turns loosely typed request values and page fields into checked numbers, ids and text, and joins
// label text or opens record sets on the page's behalf. Ids take one of two routes: a strict digit
// scan, or Chkrequest followed by a runtime conversion. Both end in the same refusal, whose abort
// code passes through the calling block, so a caller that gets a number back needs no further
// check. No state is kept here between calls; results go into page fields or are returned.
bool RequestIsPost() { return vb::UCase(Request().ServerVariable("REQUEST_METHOD")) == "POST"; }

Variant PostedValue(std::string_view key) { return Request().Form().Item(key); }

std::optional<int32_t> WholeLong(std::string_view s, WholeForm form) {
  size_t b = 0, e = s.size();
  if (form != WholeForm::Digits) {
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
  }
  bool negative = false;
  if (b < e && (s[b] == '-' || (s[b] == '+' && form == WholeForm::Signed))) {
    negative = s[b] == '-';
    ++b;
  }
  // A lone "-" has nothing left here and is refused. The 11-character cap keeps v far from int64
  // overflow, and it counts leading zeros, so "000000000012" gives nullopt.
  if (b >= e || e - b > 11) return std::nullopt;
  int64_t v = 0;
  for (size_t i = b; i < e; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  if (negative) v = -v;
  // Checked after the sign is applied, so "-2147483648" passes while "2147483648" does not.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(v);
}

void RefuseMalformedParameter() {
  // A failing Redirect is passed over so that the abort is raised either way and the caller never
  // continues with the bad value.
  resume_next([] { Response().Redirect(kMalformedParameterRedirect); });
  RaiseAbort();
}

int32_t RequireWholeId(const Variant& value, WholeForm form) {
  std::optional<int32_t> id;
  resume_next([&] { id = WholeLong(value.Text(), form); });
  // Must stay outside resume_next, which would swallow the abort code. An unreadable value leaves
  // id unset and ends here too.
  if (!id) RefuseMalformedParameter();
  return *id;
}

Variant WholeIdIfGiven(const Variant& value, WholeForm form) {
  if (IsBlank(value)) return Variant();
  return Variant(RequireWholeId(value, form));
}

void RequireNumeric(PageObject& page, const Variant& value) {
  // Helpers may rewrite their arguments, so the check works on a copy.
  Variant para = value;
  if (!vb::CBool(Chkrequest(page, para))) RefuseMalformedParameter();
}

namespace {
// An id given as up to nine plain digits, the common request: the number the check passes and
// the conversion gives, read without the check's copies. nullopt for any other value.
std::optional<int32_t> PlainDigits(const Variant& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& s = value.as_string();
  // Nine digits reach at most 999999999, so the int32_t sum below cannot overflow; longer text
  // takes the slower route.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int32_t id = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}
}  // namespace

int32_t RequireNumericId(PageObject& page, const Variant& value) {
  if (const std::optional<int32_t> id = PlainDigits(value)) return *id;
  RequireNumeric(page, value);
  int32_t id = 0;
  // A number too large for an id is as malformed as text.
  if (!resume_next([&] { id = vb::CLng(value); })) RefuseMalformedParameter();
  return id;
}

bool IsBlank(const Variant& v) {
  const Variant x = v.Value();
  return x.is_empty() || x.is_null() || (x.is_string() && x.as_string().empty());
}

bool SwitchOn(const Variant& v) {
  const Variant x = v.Value();
  // Only Empty is short-cut to off; Null and "" go on to the conversion.
  if (x.is_empty()) return false;
  return vb::CDbl(x) != 0;
}

int16_t RequestedPosition(std::string_view key) {
  const Variant value = Request()(key);
  if (IsBlank(value)) return 1;
  const int16_t position = vb::CInt(value);
  return position >= 1 ? position : int16_t{1};
}

int16_t RequestedListPage(std::string_view key) {
  // Stays 1 when the call raises, since the assignment then never happens.
  int16_t page = 1;
  resume_next([&] { page = RequestedPosition(key); });
  return page;
}

std::optional<std::string> IdText(const Variant& id) {
  const Variant v = id.Value();
  if (v.is_empty() || v.is_null()) return std::string();
  if (v.is_string()) {
    std::string_view s = v.as_string();
    if (s.empty()) return std::string();
    const bool negative = s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s.size() > 18) return std::nullopt;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    // "-007" becomes "-7" and "000" becomes "0", but "-0" gives nullopt.
    const size_t first = s.find_first_not_of('0');
    if (first == std::string_view::npos) return negative ? std::nullopt : std::optional<std::string>("0");
    return (negative ? "-" : "") + std::string(s.substr(first));
  }
  if (v.type() == vb::VarType::Integer) return std::to_string(v.as_integer());
  if (v.type() == vb::VarType::Long) return std::to_string(v.as_long());
  if (v.type() == vb::VarType::Double) {
    const double d = v.as_double();
    // Written as a negated <= so that NaN is refused too; the bound keeps the cast within int64_t.
    if (!(std::fabs(d) <= 1e17) || d != std::floor(d)) return std::nullopt;
    return std::to_string(static_cast<int64_t>(d));
  }
  return std::nullopt;
}

void Append(Variant& field, std::string_view text) {
  if (field.is_empty()) {  // the first append to a label field: the text is the whole value
    field = Variant(text);
    return;
  }
  if (field.is_string()) {
    const std::string& held = field.as_string();
    // std::less_equal orders unrelated pointers consistently, which the built-in <= does not
    // promise.
    const std::less_equal<const char*> at_or_before;
    // A text that views the field's own is joined from a copy.
    if (at_or_before(held.data(), text.data()) && at_or_before(text.data(), held.data() + held.size())) {
      field = Variant(held + std::string(text));
      return;
    }
  }
  // The field gives up its string here, so a text viewing it could dangle; the branch above
  // handles that case first.
  std::string joined = std::move(field).Text();
  joined.append(text);
  field = Variant(std::move(joined));
}

ado::ConnectionRef PageConnection(PageObject& page) { return page[f::conn].As<ado::Connection>(); }

std::shared_ptr<ado::Recordset> OpenReadOnly(PageObject& page, const Field& slot, std::string_view sql,
                                             const ado::Params& params) {
  auto rs = std::make_shared<ado::Recordset>();
  page[slot] = Variant(vb::ObjectRef(rs));
  // PageConnection raises when the page has no connection; the field then already holds the
  // unopened record set.
  rs->Open(sql, PageConnection(page), ado::adOpenKeyset, ado::adLockReadOnly, params);
  return rs;
}

}  // namespace qv::frame
