// What the public product pages share: request ids, the static-page switch, picture
// names and unquoted addresses. Nothing here writes to the response except the refusal
// redirect of a malformed id.
#include "productshow/page_support.h"

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/paging.h"
#include "labels/escape.h"
#include "platform/fso/file_names.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::productshow {

namespace f = frame::f;

Variant& ArraySlot(Variant& array, int64_t index) {
  if (!array.is_array()) throw vb::ScriptError(vb::err::kSubscriptOutOfRange);
  std::vector<Variant>& items = array.as_array();
  if (index < 0 || index >= static_cast<int64_t>(items.size())) {
    throw vb::ScriptError(vb::err::kSubscriptOutOfRange);
  }
  return items[static_cast<size_t>(index)];
}

Variant EmptySlots() { return Variant(std::vector<Variant>(21)); }

std::string PictureName(const Variant& v) {
  const std::string name = v.Value().Text();
  if (name == kNoPicture) return "";
  return fso::IsPlainFileName(name) ? name : "";
}

std::string MemberSiteUrl(std::string_view web_url, std::string_view member_url) {
  std::string out(web_url);
  if (!out.empty() && out.back() != '/' && !member_url.empty() && member_url.front() != '/') out += '/';
  out += member_url;
  return out;
}

std::string MemberText(std::string_view text) { return labels::LabelSafe(labels::DisplayEscape(text)); }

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

}  // namespace qv::pages::productshow
