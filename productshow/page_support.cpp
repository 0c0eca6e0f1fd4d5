// What the public product pages share: request ids, the static-page switch, picture
// names and unquoted addresses. Nothing here writes to the response except the refusal
// redirect of a malformed id.
#include "productshow/page_support.h"

#include <algorithm>
#include <array>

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

Variant EmptySlots() {
  static const Variant slots(std::vector<Variant>(21));  // built once, copied into each page
  return slots;
}

std::string PictureName(Variant v) {
  if (v.is_object()) v = v.Value();
  std::string name = std::move(v).Text();
  if (name == kNoPicture || !fso::IsPlainFileName(name)) return "";
  return name;
}

std::string MemberSiteUrl(std::string_view web_url, std::string_view member_url) {
  std::string out(web_url);
  if (!out.empty() && out.back() != '/' && !member_url.empty() && member_url.front() != '/') out += '/';
  out += member_url;
  return out;
}

namespace {

// The bytes a byte table marks, as a 256-entry table built at compile time.
template <class Marks>
constexpr std::array<bool, 256> ByteTable(Marks marks) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = marks(static_cast<unsigned char>(c));
  return t;
}

// What DisplayEscape or LabelSafe rewrite; a text without any of them is its own member text.
constexpr std::array<bool, 256> kMemberTextRewrites = ByteTable(
    [](unsigned char c) { return c == '&' || c == '<' || c == '>' || c == '"' || c == '{' || c == '}'; });
// What UnquotedUrl percent-encodes in an escaped address.
constexpr std::array<bool, 256> kEndsUnquotedValue = ByteTable([](unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '`' || c == '>';
});

bool Holds(std::string_view text, const std::array<bool, 256>& table) {
  return std::any_of(text.begin(), text.end(), [&](char c) { return table[static_cast<unsigned char>(c)]; });
}

}  // namespace

std::string MemberText(std::string_view text) {
  if (!Holds(text, kMemberTextRewrites)) return std::string(text);
  return labels::LabelSafe(labels::DisplayEscape(text));
}

std::string MemberText(std::string&& text) {
  if (!Holds(text, kMemberTextRewrites)) return std::move(text);
  return labels::LabelSafe(labels::DisplayEscape(text));
}

std::string UnquotedUrl(std::string_view url) { return UnquotedEscapedUrl(labels::UrlAttribute(url)); }

std::string UnquotedEscapedUrl(std::string escaped) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (!Holds(escaped, kEndsUnquotedValue)) return escaped;
  std::string out;
  out.reserve(escaped.size());
  for (unsigned char c : escaped) {
    if (kEndsUnquotedValue[c]) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void AppendUnquotedEscapedUrl(std::string& out, size_t at, size_t size) {
  if (!Holds(std::string_view(out).substr(at, size), kEndsUnquotedValue)) {
    out.append(out, at, size);
    return;
  }
  out += UnquotedEscapedUrl(out.substr(at, size));
}

}  // namespace qv::pages::productshow
