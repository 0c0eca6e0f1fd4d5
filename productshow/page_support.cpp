// What the public product pages share: request ids, the static-page switch, picture
// names and unquoted addresses. Nothing here writes to the response except the refusal
// redirect of a malformed id.
#include "productshow/page_support.h"

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/paging.h"
#include "labels/escape.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::productshow {

namespace f = frame::f;

int32_t RequiredId(PageObject& page, std::string_view key) {
  Variant value = frame::Request()(key);
  bool valid = vb::CBool(frame::Chkrequest(page, value));
  int32_t id = 0;
  // A number too large for an id is as malformed as text.
  if (valid) valid = frame::resume_next([&] { id = vb::CLng(value); });
  if (!valid) {
    frame::Response().Redirect(frame::kMalformedParameterRedirect);
    frame::RaiseAbort();
  }
  return id;
}

bool IsBlankValue(const Variant& v) {
  const Variant x = v.Value();
  return x.is_empty() || x.is_null() || (x.is_string() && x.as_string().empty());
}

int16_t RequestedPosition(std::string_view key) {
  const Variant value = frame::Request()(key);
  if (IsBlankValue(value)) return 1;
  const int16_t position = vb::CInt(value);
  return position >= 1 ? position : int16_t{1};
}

int16_t RequestedListPage(std::string_view key) {
  int16_t page = 1;
  frame::resume_next([&] { page = RequestedPosition(key); });
  return page;
}

Variant& ArraySlot(Variant& array, int64_t index) {
  if (!array.is_array()) throw vb::ScriptError(vb::err::kSubscriptOutOfRange);
  std::vector<Variant>& items = array.as_array();
  if (index < 0 || index >= static_cast<int64_t>(items.size())) {
    throw vb::ScriptError(vb::err::kSubscriptOutOfRange);
  }
  return items[static_cast<size_t>(index)];
}

Variant EmptySlots() { return Variant(std::vector<Variant>(21)); }

bool SwitchOn(const Variant& v) {
  const Variant x = v.Value();
  if (x.is_empty()) return false;
  return vb::CDbl(x) != 0;
}

std::string PictureName(const Variant& v) {
  const std::string name = v.Value().Text();
  if (name == kNoPicture) return "";
  return labels::PlainFileName(name);
}

std::string MemberSiteUrl(std::string_view web_url, std::string_view member_url) {
  std::string out(web_url);
  if (!out.empty() && out.back() != '/' && !member_url.empty() && member_url.front() != '/') out += '/';
  out += member_url;
  return out;
}

std::string UnquotedUrl(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string escaped = labels::UrlAttribute(url);
  std::string out;
  out.reserve(escaped.size());
  for (unsigned char c : escaped) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '`' || c == '>') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

ado::ConnectionRef PageConnection(PageObject& page) { return page[f::conn].As<ado::Connection>(); }

std::shared_ptr<ado::Recordset> OpenReadOnly(PageObject& page, const frame::Field& slot,
                                             std::string_view sql, const ado::Params& params) {
  auto rs = std::make_shared<ado::Recordset>();
  page[slot] = Variant(vb::ObjectRef(rs));
  rs->Open(sql, PageConnection(page), ado::adOpenKeyset, ado::adLockReadOnly, params);
  return rs;
}

}  // namespace qv::pages::productshow
