// The request guard and the text helpers that page classes carry as public methods.
// Each helper has one implementation; a page lists it in its helper table with the entry below
// (frame::helpers::kReplaceText ...) and C++ code calls the function directly. Every helper runs
// under the error convention under its own name and the calling page's path.
// Stateless; they use only the calling thread's PageContext.
#pragma once

#include "frame/page_object.h"

namespace qv::frame {

// The guard's refusal message.
inline constexpr std::string_view kGuardMessage = "请勿输入非法字符！";

// True when no query-string or form value holds a guarded word; otherwise writes the refusal
// message once and returns Empty. Never fails and never logs: an unreadable request is a hit.
Variant RequestHasNoSqlWords();
// RequestHasNoSqlWords() as a test: true only for a clean request.
bool RequestIsClean();

// Trims, doubles apostrophes, turns ";" into "；" and "--" into "—", HTML-encodes. Rewrites
// `fString` after each step (Null stays Null and gives ""). Empty on failure.
Variant Replace_Text(PageObject& page, Variant& fString);
// The text without apostrophes, then ";", then "--"; "" for Null. `Chkstr` is left unchanged.
Variant checkStr(PageObject& page, Variant& Chkstr);
// True when `Para` is not Null, not blank and numeric. False on failure.
Variant Chkrequest(PageObject& page, Variant& Para);
// The date as text in style 1 (2008年05月01日), 2 (2008/05/01), 3 (05/01) or 4 (2008\05\01);
// Empty for any other style. Empty and one ErrorLog line when `DT` or `tp` do not convert.
Variant FormatDate(PageObject& page, Variant& DT, Variant& tp);
// What FormatDate(DT, style) gives, appended to `out` without the helper's call, when `DT` is a
// Date and `style` one of the four; false, with nothing appended, for any other value (the caller
// then calls FormatDate, which meets whatever this did not handle).
bool AppendFormatDate(std::string& out, const Variant& DT, int style);
// Removes CR and LF, turns apostrophes into double quotes, trims; Empty for Null. Rewrites
// `fString` after each step.
Variant DangerEncode(PageObject& page, Variant& fString);

// checkStr on plain text, for frame code that builds addresses ("" for Null).
std::string CheckStrText(const Variant& v);
// The same for a text (what a text value gives).
std::string CheckStrText(std::string s);

namespace detail {
// The helper bodies (the error convention is applied by the caller).
void ReplaceTextBody(Variant& fString, Variant& result);
void CheckStrBody(const Variant& Chkstr, Variant& result);
void ChkrequestBody(const Variant& Para, Variant& result);
void FormatDateBody(const Variant& DT, const Variant& tp, Variant& result);
void DangerEncodeBody(Variant& fString, Variant& result);
}  // namespace detail

// Helper-table entries of the helpers above, with their parameter names. Inline, so page
// classes may copy them while static constants are initialised.
namespace helpers {
inline const Helper kReplaceText{
    "Replace_Text", {"fString"}, [](PageObject&, HelperArgs& a, Variant& r) { detail::ReplaceTextBody(a[0], r); }};
inline const Helper kCheckStr{
    "checkStr", {"Chkstr"}, [](PageObject&, HelperArgs& a, Variant& r) { detail::CheckStrBody(a[0], r); }};
inline const Helper kChkrequest{
    "Chkrequest", {"Para"}, [](PageObject&, HelperArgs& a, Variant& r) { detail::ChkrequestBody(a[0], r); }};
inline const Helper kFormatDate{"FormatDate", {"DT", "tp"}, [](PageObject&, HelperArgs& a, Variant& r) {
                                  detail::FormatDateBody(a[0], a[1], r);
                                }};
inline const Helper kDangerEncode{"DangerEncode", {"fString"}, [](PageObject&, HelperArgs& a, Variant& r) {
                                    detail::DangerEncodeBody(a[0], r);
                                  }};
}  // namespace helpers

}  // namespace qv::frame
