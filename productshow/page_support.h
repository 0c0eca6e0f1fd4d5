// What the public product pages share beyond the frame and the label engine: the id check of
// their request keys, the static-page switch test, and member values made safe for the places
// the pages write them: picture names, and addresses inside unquoted attribute values.
// Stateless; runs on the page object's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"

namespace qv::pages::productshow {

using frame::PageObject;
using vb::Variant;

// The picture name that means "no picture".
using frame::kNoPicture;

using frame::IsBlank;
using frame::OpenReadOnly;
using frame::PageConnection;
using frame::RequestedListPage;
using frame::RequestedPosition;
using frame::SwitchOn;

// The text of a part for Put: a literal by its length known at compile time (no search for its
// end), any other part as its text.
template <class Part>
std::string_view PartText(const Part& part) {
  return std::string_view(part);
}
template <size_t N>
constexpr std::string_view PartText(const char (&literal)[N]) {
  return std::string_view(literal, N - 1);
}

// Appends each of `parts` to `out`, in order, without a temporary for their join.
template <class... Parts>
void Put(std::string& out, const Parts&... parts) {
  (out.append(PartText(parts)), ...);
}

// Element `index` of the array in `array` (the messenger slots e and strarray); raises
// Subscript out of range when `array` holds no array or the index lies outside it.
Variant& ArraySlot(Variant& array, int64_t index);

// A page array of 21 empty elements, indices 0 to 20.
Variant EmptySlots();

// The picture file name to write after "../../picture/", or "" when the row has none: the name
// "nopicture.gif", an empty name, or one that is not a plain file name (letters, digits, "_",
// "-", "." and no "..").
std::string PictureName(Variant v);

// An address for an unquoted attribute value (href=/company/x): the address checked and
// escaped as labels::UrlAttribute does (refused schemes give ""; quotes and angle brackets
// become entities), and then the characters that would end or split an unquoted value
// (blanks and "`") percent-encoded.
std::string UnquotedUrl(std::string_view url);
// As UnquotedUrl, for an address labels::UrlAttribute has already checked and escaped.
std::string UnquotedEscapedUrl(std::string escaped);
// Appends to `out` the UnquotedEscapedUrl of the escaped address `out` itself holds at
// [at, at + size) (an address written once quoted, once unquoted).
void AppendUnquotedEscapedUrl(std::string& out, size_t at, size_t size);

// The full address of a member's page: the site address (without a final "/") and the member's
// `url` (relative to the site root, without a leading "/") joined by one "/".
std::string MemberSiteUrl(std::string_view web_url, std::string_view member_url);

// A text a member wrote, for element text or a double-quoted attribute on a page the label
// engine expands: HTML-escaped as labels::DisplayEscape does (a text stored HTML-encoded shows
// as typed), and its braces as labels::LabelSafe writes them.
std::string MemberText(std::string_view text);
// As above; a text with nothing to rewrite is given back as it is, not copied.
std::string MemberText(std::string&& text);

}  // namespace qv::pages::productshow
