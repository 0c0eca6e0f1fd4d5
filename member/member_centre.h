// The member-centre frame shared by the four save pages: login, verification-code and no-cache
// blocks, member flags and their links, menu, single-value writers, closing block, the referer
// helper ChkPost, and the pieces every save block is made of (cleaned values, plain picture
// names, whole-number ids, refusals, the mark that the row was stored in this request).
// Stateless; everything runs on the page object's thread through its PageContext.
#pragma once

#include <string>
#include <string_view>

#include "frame/fields.h"
#include "frame/page_object.h"
#include "frame/save_failure.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"

namespace qv::pages::member {

using frame::PageObject;
using vb::Variant;

// Fields the frame blocks use beyond the prologue's.
namespace mf {
inline const frame::Field description{"description"};
inline const frame::Field search{"search"};
inline const frame::Field flag{"flag"};
inline const frame::Field uflag{"uflag"};
inline const frame::Field hybz{"hybz"};
inline const frame::Field rs{"rs"};
inline const frame::Field rs2{"rs2"};
using frame::f::sql;
inline const frame::Field sortid{"sortid"};
inline const frame::Field CategoryId{"CategoryId"};
inline const frame::Field typeid_{"typeid"};  // (typeid is a C++ keyword)
inline const frame::Field typeid_2{"typeid_2"};
inline const frame::Field gsid{"gsid"};
inline const frame::Field FeedbackFlag{"FeedbackFlag"};
inline const frame::Field picture{"picture"};
inline const frame::Field picture_summ{"picture_summ"};
inline const frame::Field more_info{"more_info"};
inline const frame::Field p_z_Z_Keywords{"p_z_Z_Keywords"};
inline const frame::Field Quantity{"Quantity"};
inline const frame::Field Packaging{"Packaging"};
// True once this request's save block has stored its row; nothing else sets it.
inline const frame::Field post_stored{"post_stored"};
}  // namespace mf

// Where the blocks send a request.
inline constexpr std::string_view kFrameLoginPage = "../login/login1.asp";
inline constexpr std::string_view kSaveLoginPage = "../../login/login1.asp";
inline constexpr std::string_view kForeignPostPage = "../../login/chklogin.asp?login=4";
inline constexpr std::string_view kMalformedPage = "/login/chklogin.asp?login=4";

// The alert of a wrong verification code.
inline constexpr std::string_view kVerifyCodeAlert =
    "<SCRIPT language=JavaScript>alert('对不起，请您正确输入验证码！');";
// The line that closes every alert: a step back in the browser.
inline constexpr std::string_view kAlertBack = "javascript:history.go(-1)</SCRIPT>";

// ---- Blocks ----------------------------------------------------------------------------------

// Redirects to the member login page and aborts when Session "id" is missing or empty, or when
// it names no member who exists (deleted since the login): then the session's member keys ("id",
// "flag", "user") go too. On a page with rs2 the member's Qv_User row is kept there for
// MemberFlagsLoad. Without an open connection only the session is tested.
void MemberLoginCheck(PageObject& page);
// When codes are on (Info_yzm_off 1), refuses a posted "Verifycode" that does not equal
// Session "SafeCode" as a number.
void VerifyCodeCheck(PageObject& page);
// Buffering on, expired yesterday and now, Cache-Control no-cache.
void NoCacheHeaders(PageObject& page);
// Reads flag, uflag and hybz of the member's Qv_User row into the same-named fields (rs2, the
// row MemberLoginCheck read when it is there). A member without a row is sent to the login page
// as MemberLoginCheck sends it.
void MemberFlagsLoad(PageObject& page);
// The link to the offer form: add_info1.asp for a flagged member, add_info.asp otherwise.
void PostOfferLink(PageObject& page);
// The link to the offer list: edit2.asp for a flagged member, edit.asp otherwise.
void ManageOffersLink(PageObject& page);
// The five menu blocks: change-password links and the integrated systems' member centres.
void MemberMenu1(PageObject& page);
void MemberMenu2(PageObject& page);
void MemberMenu3(PageObject& page);
void MemberMenu4(PageObject& page);
void MemberMenu5(PageObject& page);
// A block that writes one page field unchanged (frame/writers.h).
using frame::WriteField;
// Writes Session "id".
void WriteSessionId(PageObject& page);
// Closes rs and rs2 when open, releases rs, closes and releases conn.
void OfferPageClose(PageObject& page);

// ---- ChkPost ---------------------------------------------------------------------------------

// True when `referer` is an http or https address whose host is exactly `server_name`.
bool RefererIsThisSite(std::string_view server_name, std::string_view referer);
// ChkPost() of the page under the error convention: True for a post from this site.
bool ChkPost(PageObject& page);
// The helper-table entry of ChkPost.
extern const frame::Helper kChkPost;

// ---- Pieces of the save blocks -----------------------------------------------------------------

// A settings switch as a number for `n`: Empty (never loaded) counts as 0; text that is not a
// number raises Type mismatch, so the calling block logs and writes nothing more.
bool SwitchIs(const Variant& value, int n);
// True when any of the page's flag, uflag and hybz equals 1 (number or text; Null is not 1).
bool IsFlaggedMember(PageObject& page);
// True when Session "id" is missing, Null or an empty text (no member logged in).
bool NoMemberInSession();
// True when Session "flag" equals the number 1 (the text "1" included).
bool IsPaidMember();
// Replace_Text of Request(key) (query string, form, cookies, server variables).
Variant Cleaned(PageObject& page, std::string_view key);
// Replace_Text of Request.Form(key).
Variant CleanedForm(PageObject& page, std::string_view key);
// `name` when it is a plain file name (fso::IsPlainFileName), else `fallback` (an empty name also gives `fallback`).
Variant PictureName(const Variant& name, std::string_view fallback);
// ASCII digits only, at most a 32-bit signed value.
bool IsWholeNumber(std::string_view text);
// Cleaned(key) that must be a whole number category id; any other value is refused like a
// malformed parameter (kMalformedPage), since ids end up in static-page file names.
Variant CleanedId(PageObject& page, std::string_view key);
// Reads "p_z_Z_CategoryId1" cleaned and split at every "," into CategoryId, and its first two
// parts into typeid and typeid_2. Fewer than two parts raise "Subscript out of range" (the save
// ends on its error path); parts that are not whole numbers are refused like CleanedId.
void ReadCategoryPair(PageObject& page);
// Cleaned(key) as a picture name (PictureName with `fallback`).
Variant CleanedPicture(PageObject& page, std::string_view key, std::string_view fallback);
// 0 for an empty cleaned "FeedbackFlag", 1 otherwise.
Variant FeedbackFlagValue(PageObject& page);
// Session "id" as a number for a bound parameter; refuses a non-number (kMalformedPage).
Variant MemberIdNumber();

// Redirects to `target` and raises the abort code.
[[noreturn]] void RedirectAndAbort(std::string_view target);
// Writes `alert_line` and the step back, ends the response and raises the abort code.
[[noreturn]] void AlertAndBack(std::string_view alert_line);

// What a save that could not store its row tells the member (frame/save_failure.h).
using frame::kSaveFailedText;

// Stores the row being added on `rs` (AddNew done, its fields set) for member `member_id`, in one
// transaction with the test that the member still exists, and marks it stored once committed.
// The member row is read under a share lock on PostgreSQL, so a member delete either waits for
// the save (and then deletes the new row with the member's others) or goes first (and the save
// finds no member). A member that no longer exists stores nothing and is sent to the login page,
// as a logged-out member's save is; a row the database refuses (or a commit that fails) stores
// nothing, writes kSaveFailedText and raises the error on, for the block's ErrorLog line.
void StoreForMember(PageObject& page, ado::Recordset& rs, const Variant& member_id);

// Marks the page's row as stored in this request (the result panels read it).
void MarkStored(PageObject& page);
// Whether this request's save block stored its row.
bool WasStored(PageObject& page);

}  // namespace qv::pages::member
