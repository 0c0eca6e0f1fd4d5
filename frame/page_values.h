// Small readings of page values that many page classes share: the request method, a value that
// counts as not given, a site switch compared as a number, the position keys of the request, an
// id as names take it, the append to a page field, and the page's connection with the read-only
// record set opened on it. Stateless; each runs on the page
// object's own thread and reaches the request only through the thread's PageContext.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame/page_object.h"
#include "platform/ado/ado.h"
#include "platform/web/web.h"

namespace qv::frame {

// True when the request is a POST. A page changes data only on a POST: a link or a picture
// that carries the same values (a GET) must never delete, move or store anything.
bool RequestIsPost();
// The value `key` of the posted form only, never the query string, the cookies or the server
// variables: what selects the rows that a request deletes or changes is read here, so that a
// cookie planted by another site or a link's query cannot name them. Empty when not posted.
// What only selects what is shown keeps the request's default lookup.
Variant PostedValue(std::string_view key);

// A value that counts as not given: Empty, Null or the empty text.
bool IsBlank(const Variant& v);

// A site switch (html_off, Sort_off, ...) compared with 0: a switch no prologue loaded counts as
// 0; loaded text that is not a number raises Type mismatch (the calling block's error exit).
bool SwitchOn(const Variant& v);

// How a whole number may be written around its digits.
enum class WholeForm {
  Digits,  // an optional minus and decimal digits only ("12", "-3")
  Blanks,  // as Digits, with blanks before and after ("  12 ")
  Signed,  // as Blanks, with a plus allowed in place of the minus (" +12")
};
// A whole number in the Long range written in `form`; nullopt for anything else ("", "3.5",
// "1e3", "12abc", "&H10", "1,2", "99999999999", and blanks or a plus where `form` has none).
std::optional<int32_t> WholeLong(std::string_view text, WholeForm form = WholeForm::Digits);

// Redirects the response to the malformed-parameter address (kMalformedParameterRedirect) and
// raises the abort code: the answer to a request value that a page cannot take.
[[noreturn]] void RefuseMalformedParameter();
// The id a request value names: its text as a whole number in `form` (WholeLong), or, for a
// value that is missing, blank, not such a number or not readable as text,
// RefuseMalformedParameter.
int32_t RequireWholeId(const Variant& value, WholeForm form = WholeForm::Digits);
// As RequireWholeId, except that a missing or blank value is no refusal: Empty (a Long otherwise).
Variant WholeIdIfGiven(const Variant& value, WholeForm form = WholeForm::Digits);
// A value that must pass Chkrequest (not Null, not blank, numeric), or RefuseMalformedParameter.
void RequireNumeric(PageObject& page, const Variant& value);
// The id of a page that takes what Chkrequest passes and converts it as CLng does (" 12",
// "12.4" and "1e1" are ids there); RefuseMalformedParameter for a value that fails either.
int32_t RequireNumericId(PageObject& page, const Variant& value);

// Request(`key`) as a 1-based position ("page", "page2"): 1 when blank, otherwise the value
// converted like CInt (halves to even; a value that does not convert raises), 1 below 1.
int16_t RequestedPosition(std::string_view key);
// Request(`key`) as a list page ("page2"): as RequestedPosition, except that a value that does
// not convert gives 1 as well.
int16_t RequestedListPage(std::string_view key);

// The decimal text of an id as a file or link name takes it: "" for Empty, Null and ""; for a
// whole number held as a number or as text of at most 18 digits (a leading "-" allowed), its
// digits without leading zeros; nullopt for anything else (a fraction, letters, blanks).
std::optional<std::string> IdText(const Variant& id);

// Appends `text` to the page field's present text (the label fields Qv_L_... are only appended to),
// in place: the field's text is taken over and grown, not copied whole for each append.
void Append(Variant& field, std::string_view text);

// The page's open connection `conn` (raises Object required when no prologue opened one).
ado::ConnectionRef PageConnection(PageObject& page);

// Opens a keyset, read-only record set on the page's connection, stores it in the page field
// `slot` first (so the page object releases it, also when the open fails) and returns it.
std::shared_ptr<ado::Recordset> OpenReadOnly(PageObject& page, const Field& slot, std::string_view sql,
                                             const ado::Params& params = {});

// The session keys a member's login sets; a login whose member no longer exists ends with them
// removed, and the visitor is then one without a login.
inline constexpr std::string_view kMemberLoginKeys[] = {"id", "flag", "user"};
// Removes kMemberLoginKeys from `session`.
inline void EndMemberLogin(web::Session& session) {
  for (std::string_view key : kMemberLoginKeys) session.Remove(key);
}

}  // namespace qv::frame
