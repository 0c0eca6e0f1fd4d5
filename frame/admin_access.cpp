// The administrator access check and the permission tables. The login test always comes
// before any permission test; a test that fails to evaluate (an unreadable request, a missing
// application store) is logged under the running block and refuses exactly as a wrong value.
// Both refusals end or redirect the response and raise the abort code.
#include "frame/admin_access.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "frame/admin_cookie.h"
#include "frame/helpers.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::frame {

namespace {

// AdminLoginRefusal writes this opening tag first and one of the two login scripts after it. Each
// login script carries its own closing tag, so the two writes make up one script element.
constexpr std::string_view kScriptOpen = "<script language='javascript'>";
constexpr std::string_view kLoginScriptLocal = "this.location.href='login.asp';</SCRIPT>";
constexpr std::string_view kLoginScriptUp = "this.location.href='../login.asp';</SCRIPT>";
// The target is relative to the address of the refused page, so the local and the upward form must
// be chosen by the page's folder, as PathFormOf does.
constexpr std::string_view kErrorPageLocal = "err.asp";
constexpr std::string_view kErrorPageUp = "../err.asp";

// The form and the code of a row must agree: LoginCode and GuardLoginCode rows carry a code, while
// Login, GuardLogin and Own rows leave it empty, or AdminAccessCheck throws. AdminAccessCheckFor
// takes just those two columns from here; a refusal works out its path form from the running
// page's own path. Codes are text compared exactly, so the leading zero of "03" counts.
constexpr AdminPageCheck kPageChecks[] = {
    {"\\admin\\about\\add_1.asp", "Class6", 1, CheckForm::GuardLoginCode, PathForm::Up, "03"},
    {"\\admin\\about\\add_2.asp", "Class7", 1, CheckForm::GuardLoginCode, PathForm::Up, "04"},
    {"\\admin\\about\\add_3.asp", "Class8", 1, CheckForm::GuardLoginCode, PathForm::Up, "05"},
    {"\\admin\\about\\index.asp", "Class10", 1, CheckForm::GuardLogin, PathForm::Up, ""},
    {"\\admin\\ad\\add.asp", "Class13", 5, CheckForm::LoginCode, PathForm::Up, "141"},
    {"\\admin\\ad\\Advertisement.asp", "Class14", 5, CheckForm::LoginCode, PathForm::Up, "113"},
    {"\\admin\\ad\\edit.asp", "Class19", 5, CheckForm::LoginCode, PathForm::Up, "113"},
    {"\\admin\\ad\\JsDm.asp", "Class20", 5, CheckForm::LoginCode, PathForm::Up, "113"},
    {"\\admin\\Company\\admin_Check.asp", "Class27", 6, CheckForm::Own, PathForm::Up, ""},
    {"\\admin\\Company\\work.asp", "Class37", 1, CheckForm::GuardLoginCode, PathForm::Up, "23"},
    {"\\admin\\expo\\addinfo.asp", "Class39", 4, CheckForm::LoginCode, PathForm::Up, "83"},
    {"\\admin\\expo\\expo.asp", "Class45", 5, CheckForm::LoginCode, PathForm::Up, "81"},
    {"\\admin\\expo\\info.asp", "Class46", 1, CheckForm::GuardLoginCode, PathForm::Up, "83"},
    {"\\admin\\expo\\postexpo.asp", "Class47", 5, CheckForm::LoginCode, PathForm::Up, "82"},
    {"\\admin\\expo\\type.asp", "Class55", 1, CheckForm::GuardLoginCode, PathForm::Up, "82"},
    {"\\admin\\help\\addhelp.asp", "Class61", 4, CheckForm::LoginCode, PathForm::Up, "91"},
    {"\\admin\\help\\Admin_Class_Ok.asp", "Class62", 1, CheckForm::GuardLoginCode, PathForm::Up, "92"},
    {"\\admin\\help\\index.asp", "Class65", 1, CheckForm::GuardLoginCode, PathForm::Up, "91"},
    {"\\admin\\help\\sort.asp", "Class67", 1, CheckForm::GuardLoginCode, PathForm::Up, "92"},
    {"\\admin\\info\\index.asp", "Class75", 1, CheckForm::GuardLoginCode, PathForm::Up, "61"},
    {"\\admin\\info\\type.asp", "Class81", 1, CheckForm::GuardLoginCode, PathForm::Up, "62"},
    {"\\admin\\Item\\Admin_ItemsetTiming.asp", "Class112", 5, CheckForm::LoginCode, PathForm::Up, "106"},
    {"\\admin\\makehtml\\Admin_makesetTiming.asp", "Class185", 0, CheckForm::Login, PathForm::Local, ""},
    {"\\admin\\makehtml\\index.asp", "Class186", 0, CheckForm::Login, PathForm::Local, ""},
    {"\\admin\\makehtml\\makedetail.asp", "Class187", 0, CheckForm::Login, PathForm::Local, ""},
    {"\\admin\\makehtml\\makedetail_my.asp", "Class188", 0, CheckForm::Login, PathForm::Local, ""},
    {"\\admin\\makehtml\\makeindex.asp", "Class189", 5, CheckForm::LoginCode, PathForm::Local, "131"},
    {"\\admin\\makehtml\\makelist.asp", "Class190", 5, CheckForm::LoginCode, PathForm::Local, "133"},
    {"\\admin\\makehtml\\makeofferlist.asp", "Class191", 5, CheckForm::LoginCode, PathForm::Local, "134"},
    {"\\admin\\makehtml\\maketrade.asp", "Class192", 5, CheckForm::LoginCode, PathForm::Local, "132"},
    {"\\admin\\mysj\\admin_Check.asp", "Class198", 5, CheckForm::Login, PathForm::Up, ""},
    {"\\admin\\mysj\\index.asp", "Class202", 5, CheckForm::Login, PathForm::Up, ""},
    {"\\admin\\Sort\\Sortorder.asp", "Class213", 4, CheckForm::LoginCode, PathForm::Up, "06"},
    {"\\admin\\spzs\\admin_Check.asp", "Class216", 5, CheckForm::Login, PathForm::Up, ""},
    {"\\admin\\spzs\\index.asp", "Class218", 5, CheckForm::LoginCode, PathForm::Up, "43"},
    {"\\admin\\User\\index.asp", "Class229", 5, CheckForm::Login, PathForm::Up, ""},
    {"\\admin\\webtemp\\tarvoni_about.asp", "Class242", 5, CheckForm::LoginCode, PathForm::Up, "71"},
    {"\\admin\\webtemp\\tarvoni_corporation.asp", "Class243", 5, CheckForm::LoginCode, PathForm::Up, "124"},
    {"\\admin\\webtemp\\tarvoni_css.asp", "Class244", 5, CheckForm::LoginCode, PathForm::Up, "73"},
    {"\\admin\\webtemp\\tarvoni_css2.asp", "Class245", 6, CheckForm::LoginCode, PathForm::Up, "121"},
    {"\\admin\\webtemp\\tarvoni_custom.asp", "Class246", 5, CheckForm::LoginCode, PathForm::Up, "72"},
    {"\\admin\\webtemp\\tarvoni_expo.asp", "Class247", 5, CheckForm::LoginCode, PathForm::Up, "127"},
    {"\\admin\\webtemp\\tarvoni_help.asp", "Class248", 5, CheckForm::LoginCode, PathForm::Up, "129"},
    {"\\admin\\webtemp\\tarvoni_index.asp", "Class249", 5, CheckForm::LoginCode, PathForm::Up, "121"},
    {"\\admin\\webtemp\\tarvoni_info.asp", "Class250", 5, CheckForm::LoginCode, PathForm::Up, "128"},
    {"\\admin\\webtemp\\tarvoni_info_old.asp", "Class251", 6, CheckForm::LoginCode, PathForm::Up, "121"},
    {"\\admin\\webtemp\\tarvoni_productshow.asp", "Class252", 5, CheckForm::LoginCode, PathForm::Up, "125"},
    {"\\admin\\webtemp\\tarvoni_seller.asp", "Class253", 5, CheckForm::LoginCode, PathForm::Up, "123"},
    {"\\admin\\webtemp\\tarvoni_tradeinfo.asp", "Class254", 5, CheckForm::LoginCode, PathForm::Up, "122"},
    {"\\admin\\webtemp\\tarvoni_vipinfo.asp", "Class255", 5, CheckForm::LoginCode, PathForm::Up, "126"},
    {"\\admin\\Admin_ServerInfo.asp", "Class257", 5, CheckForm::Login, PathForm::Local, ""},
    {"\\admin\\admin_setting.asp", "Class258", 3, CheckForm::LoginCode, PathForm::Local, "01"},
    {"\\admin\\admin_spacesee.asp", "Class259", 3, CheckForm::LoginCode, PathForm::Local, "141"},
    {"\\admin\\UploadFileManagenew.asp", "Class270", 5, CheckForm::Login, PathForm::Local, ""},
};

// These classes have no code in kPageChecks, because the code they need depends on the view asked
// for; their access check there stops at the login test or is the page's own. Views are text, and
// two views may share a code, as "2" and "3" of Class198 both need "35".
constexpr AdminViewCode kViewCodes[] = {
    // The about-us list's type filter (its page takes the value as a number).
    {"Class10", "1", "03"},
    {"Class10", "2", "04"},
    {"Class10", "3", "05"},
    // The paid-member list's "action".
    {"Class27", "1", "21"},
    {"Class27", "2", "22"},
    // The field action of the review and member lists.
    {"Class198", "0", "33"},
    {"Class198", "1", "34"},
    {"Class198", "2", "35"},
    {"Class198", "3", "35"},
    {"Class202", "0", "31"},
    {"Class202", "1", "32"},
    {"Class216", "0", "41"},
    {"Class216", "1", "42"},
    {"Class229", "0", "11"},
    {"Class229", "1", "12"},
    {"Class229", "2", "13"},
    {"Class229", "3", "14"},
    {"Class229", "4", "15"},
    {"Class229", "5", "16"},
    {"Class229", "6", "17"},
    // The file manager's root folders by "id" (kFileManagerRoots).
    {"Class270", "0", "141"},
    {"Class270", "1", "36"},
    {"Class270", "2", "37"},
    {"Class270", "3", "18"},
    {"Class270", "4", "19"},
    {"Class270", "5", "44"},
    {"Class270", "6", "54"},
    {"Class270", "7", "65"},
    {"Class270", "8", "66"},
    {"Class270", "9", "84"},
    {"Class270", "10", "85"},
    {"Class270", "11", "93"},
};

// The ids and codes here repeat the Class270 rows of kViewCodes, for instance id 3 with "18" in
// both, so a changed or added root must be entered in both tables.
constexpr FileManagerRoot kFileManagerRoots[] = {
    {0, "/UploadFile/aduppic", "141"},
    {1, "/tradeinfo", "36"},
    {2, "/seller", "37"},
    {3, "/corporation", "18"},
    {4, "/picture", "19"},
    {5, "/productshow", "44"},
    {6, "/vipinfo", "54"},
    {7, "/info", "65"},
    {8, "/UploadFile/infouppic", "66"},
    {9, "/service/expo", "84"},
    {10, "/UploadFile/expouppic", "85"},
    {11, "/help/bin", "93"},
};

// The lifetime of an issued cookie: the application value "AdminCookieLifetime" in seconds when
// it is a positive number, else the default.
int64_t CookieLifetime() {
  Variant v = Application().Get("AdminCookieLifetime");
  // A value that was not set, is null or does not read as a number falls through to the default
  // instead of failing in CDbl.
  if (!v.is_empty() && !v.is_null() && vb::IsNumeric(v)) {
    double s = vb::CDbl(v);
    // The upper bound keeps the conversion to a 64-bit integer in range; zero, negative values and
    // anything from 1e12 up take the default. A fraction is cut off, so 90.7 gives 90 seconds.
    if (s > 0 && s < 1e12) return static_cast<int64_t>(s);
  }
  return kAdminCookieDefaultLifetime;
}

// The confirmed permission list, or nullopt when no administrator is logged in.
std::optional<std::string> ConfirmedList() {
  // The cookie is read and confirmed afresh on each call, with nothing remembered between the
  // login test and the permission test of one request.
  const AdminCookie c = AdminCookieOf(Request().Cookies());
  // An empty permission list counts as not logged in, just as an empty name does. This returns
  // before the application store is touched, so a request without the cookie needs neither the key
  // nor the lifetime.
  if (c.name.empty() || c.list.empty()) return std::nullopt;
  std::string key = Application().Get("AdminCookieKey").Text();
  if (key.empty()) return std::nullopt;  // no key: nobody is logged in
  // The list is handed out only after this confirmation against the key, the present time and the
  // lifetime; until then its contents are merely what the request sent.
  if (!ConfirmAdminCookie(key, c, IssueTimeNow(), CookieLifetime())) return std::nullopt;
  return c.list;
}

}  // namespace

// Tells whether a refusal from this page names its target beside the page or one folder up. The
// path is first brought to lower case, backslashes and no leading separator, so
// "/Admin/Item/x.asp" becomes "admin\item\x.asp"; its remainder "item\x.asp" still holds a folder,
// which gives Up. "/admin/admin_setting.asp" leaves "admin_setting.asp" and gives Local.
PathForm PathFormOf(std::string_view page_path) {
  std::string p = vb::LCase(page_path);
  std::replace(p.begin(), p.end(), '/', '\\');
  if (!p.empty() && p[0] == '\\') p.erase(0, 1);
  constexpr std::string_view kAdmin = "admin\\";
  // Paths outside the admin folder, the empty path among them, take the upward form.
  if (p.rfind(kAdmin, 0) != 0) return PathForm::Up;
  std::string rest = p.substr(kAdmin.size());
  if (rest.find('\\') == std::string::npos) return PathForm::Local;
  constexpr std::string_view kMakeHtml = "makehtml\\";
  // Pages directly in makehtml are Local although they lie one folder down, in agreement with
  // their rows in kPageChecks. A further folder below makehtml gives Up again.
  if (rest.rfind(kMakeHtml, 0) == 0 && rest.find('\\', kMakeHtml.size()) == std::string::npos)
    return PathForm::Local;
  return PathForm::Up;
}

bool IsAdminLoggedIn() { return ConfirmedList().has_value(); }

// Gives false both when nobody is logged in and when the code is not granted, so a caller that
// must tell the two apart has to test the login first. Errors from reading the request or the
// application store pass through to the caller.
bool HasAdminPermission(std::string_view code) {
  std::optional<std::string> list = ConfirmedList();
  if (!list) return false;
  for (const std::string& granted : vb::Split(*list, kAdminCodeSeparator)) {
    // Whole entries are compared, not parts of the list: a list holding "141" does not grant "14".
    if (granted == code) return true;
  }
  return false;
}

void AdminLoginRefusal(PathForm form) {
  // The page never goes on after a refusal, even when the response cannot be written.
  resume_next([] { Response().Write(Variant(kScriptOpen)); });
  // Each step has its own resume_next, so a failed write of the opening tag does not keep the
  // later steps from being tried.
  resume_next([form] { Response().Write(Variant(form == PathForm::Local ? kLoginScriptLocal : kLoginScriptUp)); });
  resume_next([] { Response().End(); });
  // Callers rely on this function not returning: RequireAdminLogin has no other way of stopping
  // the page.
  RaiseAbort();
}

// Unlike the login refusal this redirects to the error page and writes no script. The abort
// follows outside resume_next, so it is raised even if the redirect fails.
void AdminPermissionRefusal(PathForm form) {
  resume_next([form] { Response().Redirect(form == PathForm::Local ? kErrorPageLocal : kErrorPageUp); });
  RaiseAbort();
}

void RequireAdminLogin(PageObject& page) {
  // Starts as false so that a test cut short by an exception counts as refused.
  bool ok = false;
  try {
    ok = IsAdminLoggedIn();
  } catch (const vb::ScriptError& e) {
    // An abort is the signal that ends the page, not a failed test, so it travels on without being
    // logged or turned into a refusal.
    if (IsAbort(e)) throw;
    LogMethodError(page, page.current_method(), DescribeError(std::current_exception()));
  } catch (...) {
    LogMethodError(page, page.current_method(), DescribeError(std::current_exception()));
  }
  // Reached after a plain false and after a logged failure alike. On success the function simply
  // returns and the page goes on.
  if (!ok) AdminLoginRefusal(PathFormOf(page.page_path()));
}

// Works like RequireAdminLogin, but a visitor who is not logged in would land on the error page
// here instead of the login page. Call RequireAdminLogin first, as AdminAccessCheck does.
void RequireAdminPermission(PageObject& page, std::string_view code) {
  bool ok = false;
  try {
    ok = HasAdminPermission(code);
  } catch (const vb::ScriptError& e) {
    if (IsAbort(e)) throw;
    LogMethodError(page, page.current_method(), DescribeError(std::current_exception()));
  } catch (...) {
    LogMethodError(page, page.current_method(), DescribeError(std::current_exception()));
  }
  if (!ok) AdminPermissionRefusal(PathFormOf(page.page_path()));
}

// Builds the block that runs at request time. Wrong combinations of form and code throw here,
// while the block is being built, rather than when a page is asked for.
BlockFn AdminAccessCheck(CheckForm form, std::string code) {
  if (form == CheckForm::Own) throw std::logic_error("a page's own check is a block of the page");
  // Both sides are truth values, and equality marks the mismatch: LoginCode with "" compares true
  // with true and throws, Login with "141" compares false with false and throws, and LoginCode
  // with "141" passes.
  if ((form == CheckForm::GuardLoginCode || form == CheckForm::LoginCode) == code.empty())
    throw std::logic_error("a check with a code takes a page code; the others take none");
  // The block owns its copy of the code, so it can outlive the argument it was built from.
  return [form, code = std::move(code)](PageObject& page) {
    // The guard's result is not a refusal here: a hit has written its message, and the login
    // and code tests still decide whether the page goes on.
    if (form == CheckForm::GuardLoginCode || form == CheckForm::GuardLogin) RequestHasNoSqlWords();
    // Does not return for a visitor without a confirmed login, so the code test below runs only
    // for a logged-in administrator.
    RequireAdminLogin(page);
    if (form == CheckForm::GuardLoginCode || form == CheckForm::LoginCode) RequireAdminPermission(page, code);
  };
}

// Throws for a class without a row, and also for Class27, whose row has the form Own that
// AdminAccessCheck rejects.
BlockFn AdminAccessCheckFor(std::string_view class_name) {
  const AdminPageCheck* row = FindAdminPageCheck(class_name);
  if (!row) throw std::logic_error(std::string(class_name) + " has no administrator check");
  return AdminAccessCheck(row->form, std::string(row->code));
}

std::span<const AdminPageCheck> AdminPageChecks() { return kPageChecks; }

// The class name matches in any letter case and the first matching row wins. The pointer leads
// into the constant table, so it stays valid for the whole run; null means the class has no row.
const AdminPageCheck* FindAdminPageCheck(std::string_view class_name) {
  for (const AdminPageCheck& row : kPageChecks) {
    if (vb::EqualsIgnoreCase(row.class_name, class_name)) return &row;
  }
  return nullptr;
}

std::span<const AdminViewCode> AdminViewCodes() { return kViewCodes; }

// The view must match exactly although the class name ignores case: ("class229", "4") gives "15",
// while "04" or an unlisted "7" gives nullopt. The caller has to decide what a view without a code
// means.
std::optional<std::string_view> FindAdminViewCode(std::string_view class_name, std::string_view view) {
  for (const AdminViewCode& row : kViewCodes) {
    if (vb::EqualsIgnoreCase(row.class_name, class_name) && row.view == view) return row.code;
  }
  return std::nullopt;
}

std::span<const FileManagerRoot> FileManagerRoots() { return kFileManagerRoots; }

}  // namespace qv::frame
