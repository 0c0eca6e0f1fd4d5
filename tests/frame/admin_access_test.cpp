// The administrator access check: forms A to D, both refusals and path forms, whole-code
// matching, the cookie confirmation (tampering, key, lifetime) and the permission tables.
#include "frame/admin_access.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "frame/admin_cookie.h"
#include "platform/vb/functions.h"
#include "registry/class_table.h"
#include "tests/support/harness.h"

namespace qv::frame {
namespace {

using testing::HarnessOptions;
using testing::PageHarness;
using vb::Variant;

// Writes a fixed marker from the block after the check. A body of exactly "[page]" therefore
// proves that the check let control go on and wrote nothing itself.
void Mark(PageObject&) { Response().Write(Variant("[page]")); }

// This page lies in a folder below \admin\, so its refusals climb one level: "../login.asp" and
// "../err.asp". The check stands in the first block, as forms with the request guard need.
const PageClass kFormA({.class_name = "Class9131",
                        .page_path = "\\admin\\frametest\\a.asp",
                        .blocks = {{1, AdminAccessCheck(CheckForm::GuardLoginCode, "03")}, {2, Mark}}});
const PageClass kFormB({.class_name = "Class9132",
                        .page_path = "\\admin\\frametest_b.asp",
                        .blocks = {{3, AdminAccessCheck(CheckForm::LoginCode, "01")}, {4, Mark}}});
const PageClass kFormC({.class_name = "Class9133",
                        .page_path = "\\admin\\frametest\\c.asp",
                        .blocks = {{1, AdminAccessCheck(CheckForm::GuardLogin)}, {2, Mark}}});
// A page in makehtml uses local paths although it is one folder deeper than \admin\. Forms D and B
// both run there, to cover the login refusal and the permission refusal.
const PageClass kFormD({.class_name = "Class9134",
                        .page_path = "\\admin\\makehtml\\frametest_d.asp",
                        .blocks = {{5, AdminAccessCheck(CheckForm::Login)}, {6, Mark}}});
const PageClass kMakeHtmlB({.class_name = "Class9135",
                            .page_path = "\\admin\\makehtml\\frametest_b.asp",
                            .blocks = {{5, AdminAccessCheck(CheckForm::LoginCode, "131")}, {6, Mark}}});
// A view test as the member list does it: login, then the code of the view in "action".
const PageClass kViews({.class_name = "Class9136",
                        .page_path = "\\admin\\frametest\\views.asp",
                        .blocks = {{5,
                                    [](PageObject& p) {
                                      // The login test goes first, so a visitor without a
                                      // confirmed cookie gets the login script whatever view is
                                      // asked for, and learns nothing about which views exist.
                                      RequireAdminLogin(p);
                                      std::string view = Request().Item("action").Text();
                                      auto code = FindAdminViewCode("Class229", view);
                                      // A view without a code is refused like a missing
                                      // permission. This call has to leave the block by raising,
                                      // because the next line dereferences `code`.
                                      if (!code) AdminPermissionRefusal(PathFormOf(p.page_path()));
                                      RequireAdminPermission(p, *code);
                                    }},
                                   {6, Mark}}});
QV_PAGE_CLASS(kFormA);
QV_PAGE_CLASS(kFormB);
QV_PAGE_CLASS(kFormC);
QV_PAGE_CLASS(kFormD);
QV_PAGE_CLASS(kMakeHtmlB);
QV_PAGE_CLASS(kViews);

// The cases here send no SQL of their own, so each harness skips building the schema.
HarnessOptions NoSchema() {
  HarnessOptions o;
  o.build_schema = false;
  return o;
}

// Both scripts are compared with the whole response body, so the spelling counts down to the
// letter case of the closing tag. They differ only in the "../" of a page that uses upward paths.
constexpr const char* kLoginUp = "<script language='javascript'>this.location.href='../login.asp';</SCRIPT>";
constexpr const char* kLoginLocal = "<script language='javascript'>this.location.href='login.asp';</SCRIPT>";

// The two refusals look different to a browser: Login is a script in the body with no redirect,
// while Permission is a redirect with an empty body. Mixing them up would send a logged-in
// administrator to the wrong page.
enum class Outcome { Pass, Login, Permission };

struct AccessCase {
  const char* cls;
  std::vector<std::string> codes;  // empty: no cookie
  Outcome outcome;
  const char* why;
};

// Codes are compared as whole texts, never as parts of the list. With "03" required, "3" lies
// inside the code and "033" and "003" both contain it or its digits, so a substring search in one
// direction or the other would wrongly grant them.
TEST(AdminAccessCheck, FormsCodesAndPathForms) {
  const AccessCase cases[] = {
      {"Class9131", {}, Outcome::Login, "no cookie"},
      {"Class9131", {"03"}, Outcome::Pass, "form A with its code"},
      {"Class9131", {"01", "02", "03", "04"}, Outcome::Pass, "the code among others"},
      {"Class9131", {"3"}, Outcome::Permission, "'3' is not '03'"},
      {"Class9131", {"033"}, Outcome::Permission, "a longer code does not grant"},
      {"Class9131", {"003"}, Outcome::Permission, "nor a padded one"},
      {"Class9132", {"1"}, Outcome::Permission, "'1' is not '01'"},
      {"Class9132", {"01"}, Outcome::Pass, "form B"},
      {"Class9132", {}, Outcome::Login, "form B without a cookie, local path"},
      {"Class9133", {"99"}, Outcome::Pass, "form C tests no code"},
      {"Class9133", {}, Outcome::Login, "form C still tests the login"},
      {"Class9134", {"99"}, Outcome::Pass, "form D tests no code"},
      {"Class9134", {}, Outcome::Login, "form D in makehtml: local path"},
      {"Class9135", {"13"}, Outcome::Permission, "makehtml refuses to err.asp in its folder"},
      {"Class9135", {"131"}, Outcome::Pass, "makehtml with its code"},
  };
  for (const AccessCase& c : cases) {
    // A new harness for each row keeps the cookie, body and log of one case out of the next.
    PageHarness h(NoSchema());
    if (!c.codes.empty()) h.AdminLogin("admin", c.codes);
    auto out = h.Run(c.cls);
    const PageClass& cls = h.Page().page_class();
    // The expected path is derived from the page's own path, so a row needs no column for it.
    // PathFormOf itself is pinned to fixed answers in the PathForms test below.
    bool local = PathFormOf(cls.page_path()) == PathForm::Local;
    switch (c.outcome) {
      case Outcome::Pass:
        EXPECT_FALSE(out.aborted) << c.why;
        EXPECT_EQ(h.Body(), "[page]") << c.why;
        break;
      case Outcome::Login:
        EXPECT_TRUE(out.aborted) << c.why;
        EXPECT_TRUE(h.Ended()) << c.why;
        EXPECT_FALSE(h.Redirected()) << c.why;
        EXPECT_EQ(h.Body(), local ? kLoginLocal : kLoginUp) << c.why;
        break;
      case Outcome::Permission:
        EXPECT_TRUE(out.aborted) << c.why;
        EXPECT_EQ(h.Location(), local ? "err.asp" : "../err.asp") << c.why;
        EXPECT_EQ(h.Body(), "") << c.why;
        break;
    }
    // The block that refuses still counts as run: a pass runs check and marker, 2 blocks, a
    // refusal only 1. A refusal is normal control flow, so the error log stays empty as well.
    EXPECT_EQ(out.blocks_run.size(), c.outcome == Outcome::Pass ? 2u : 1u) << c.why;
    EXPECT_TRUE(h.ErrorLog().empty()) << c.why;
  }
}

// Form A needs "03", and the extended list "03,01,02" still holds it. A check that read the list
// alone would pass that row; the login script shows that the signature is tested before any code
// is looked at.
TEST(AdminAccessCheck, AnUnconfirmedCookieIsALoginRefusalNotAPermissionRefusal) {
  struct Tamper {
    const char* key;
    const char* value;
  };
  const Tamper tampers[] = {
      {"masterflag", "03,01,02"},  // permission list extended in the browser
      {"Velmartomaster", "root"},  // another name
      {"issued", "1215254000"},    // another issue time
      {"sign", "00"},              // a short signature
      {"masterflag", ""},          // empty list
      {"Velmartomaster", ""},      // empty name
  };
  for (const Tamper& t : tampers) {
    PageHarness h(NoSchema());
    h.AdminLogin("admin", {"03"});
    // This has to follow AdminLogin: it overwrites one key of a complete, signed cookie and leaves
    // the others valid, so the refusal can come only from that key.
    h.CookieKey("Velmarto", t.key, t.value);
    auto out = h.Run("Class9131");
    EXPECT_TRUE(out.aborted) << t.key;
    EXPECT_EQ(h.Body(), kLoginUp) << t.key;
  }
  // Name and list alone, as an unconfirmed login would write them.
  PageHarness bare(NoSchema());
  bare.CookieKey("Velmarto", "Velmartomaster", "admin").CookieKey("Velmarto", "masterflag", "03");
  bare.Run("Class9131");
  EXPECT_EQ(bare.Body(), kLoginUp);
}

TEST(AdminAccessCheck, WithoutAServerKeyNobodyIsLoggedIn) {
  HarnessOptions o = NoSchema();
  o.admin_cookie_key = "";
  PageHarness h(o);
  h.AdminLogin("admin", {"03"});
  h.Run("Class9131");
  EXPECT_EQ(h.Body(), kLoginUp);

  // A cookie signed under another key fails too.
  PageHarness other(NoSchema());
  // Name, list and issue time are all acceptable here; the signing key is the only difference from
  // a cookie that passes.
  AdminCookie c = IssueAdminCookie("another key", "admin", "03", IssueTimeNow());
  other.CookieKey("Velmarto", "Velmartomaster", c.name).CookieKey("Velmarto", "masterflag", c.list);
  other.CookieKey("Velmarto", "issued", c.issued).CookieKey("Velmarto", "sign", c.sign);
  other.Run("Class9131");
  EXPECT_EQ(other.Body(), kLoginUp);
}

TEST(AdminAccessCheck, ACookiePastItsLifetimeFails) {
  struct Case {
    // Age in seconds, taken off the current time; a negative age puts the issue time in the
    // future. The limit is inclusive: 8 * 3600 = 28800 passes and 28801 fails, and with a lifetime
    // of "60" an age of 60 passes and 61 fails.
    int64_t age;
    const char* lifetime;  // application value, nullptr: default 8 hours
    bool passes;
  };
  const Case cases[] = {
      {8 * 3600, nullptr, true}, {8 * 3600 + 1, nullptr, false}, {60, "60", true},
      {61, "60", false},         {61, "not a number", true},  // falls back to the default
      {-60, nullptr, true},                                   // small clock drift
      {-3600, nullptr, false},                                // issued an hour in the future
  };
  for (const Case& c : cases) {
    PageHarness h(NoSchema());
    if (c.lifetime) h.ApplicationValue("AdminCookieLifetime", Variant(c.lifetime));
    // Signed with the key the harness uses by default, so only the age decides. Under another key
    // the rows that should pass would fail too.
    AdminCookie ck = IssueAdminCookie("test-admin-cookie-key", "admin", "03", IssueTimeNow() - c.age);
    h.CookieKey("Velmarto", "Velmartomaster", ck.name).CookieKey("Velmarto", "masterflag", ck.list);
    h.CookieKey("Velmarto", "issued", ck.issued).CookieKey("Velmarto", "sign", ck.sign);
    h.Run("Class9131");
    EXPECT_EQ(h.Body(), c.passes ? "[page]" : kLoginUp) << c.age << " " << (c.lifetime ? c.lifetime : "");
  }
}

// The guard writes its line and lets the page continue, so the body holds that line first and then
// either the marker or the login script. The word "select" in the query string sets it off.
TEST(AdminAccessCheck, FormsAAndCRunTheGuardAndStillCheck) {
  PageHarness ok(NoSchema());
  ok.Query("q=select").AdminLogin("admin", {"03"});
  ok.Run("Class9131");
  EXPECT_EQ(ok.Body(), "请勿输入非法字符！[page]");

  PageHarness refused(NoSchema());
  refused.Query("q=select");
  refused.Run("Class9133");
  EXPECT_EQ(refused.Body(), std::string("请勿输入非法字符！") + kLoginUp);

  PageHarness form_b(NoSchema());  // form B runs no guard
  form_b.Query("q=select").AdminLogin("admin", {"01"});
  form_b.Run("Class9132");
  EXPECT_EQ(form_b.Body(), "[page]");
}

TEST(AdminAccessCheck, AnErrorInsideTheCheckIsLoggedAndRefuses) {
  PageHarness h(NoSchema());
  ReleaseCurrentPageObject();
  ClearCallContext();
  // Created from the class object after the call context is cleared, so the login test raises
  // "Object required". The check must log that error once, with page path and block number, and
  // then raise an abort, so that a failure inside it never opens the page.
  PageObjectRef p = CreatePageObject(kFormB);  // no request: the login test cannot be evaluated
  try {
    p->RunBlock(3);
    ADD_FAILURE() << "the check let the page go on";
  } catch (const vb::ScriptError& e) {
    EXPECT_TRUE(IsAbort(e));
  }
  EXPECT_EQ(h.ErrorLogTexts(), (std::vector<std::string>{"\\admin\\frametest_b.asp, Velmarto3: Object required"}));
  ReleaseCurrentPageObject();
}

// View "1" asks for code "12", so "121" does not open it. The view is matched as text too: "01" is
// not read as 1, and the holder of "12" is refused. Both kinds of refusal end at the same address.
TEST(AdminAccessCheck, ViewCodesAreWholeTextsOfTheView) {
  struct Case {
    const char* action;
    std::vector<std::string> codes;
    bool passes;
  };
  const Case cases[] = {
      {"0", {"11"}, true},
      {"1", {"121"}, false},
      {"1", {"12"}, true},
      {"6", {"17"}, true},
      {"7", {"11", "12", "13", "14", "15", "16", "17"}, false},
      {"01", {"12"}, false},
  };
  for (const Case& c : cases) {
    PageHarness h(NoSchema());
    h.Query(std::string("action=") + c.action).AdminLogin("admin", c.codes);
    h.Run("Class9136");
    if (c.passes) {
      EXPECT_EQ(h.Body(), "[page]") << c.action;
    } else {
      EXPECT_EQ(h.Location(), "../err.asp") << c.action;
    }
  }
}

// Letter case is ignored, but the folder name must match as a whole: "makehtmlx" begins with
// "makehtml" and still counts as an ordinary folder with upward paths.
TEST(PathForms, LocalDirectlyInAdminAndInMakehtml) {
  struct Case {
    const char* path;
    PathForm form;
  };
  const Case cases[] = {
      {"\\admin\\admin_setting.asp", PathForm::Local},   {"\\admin\\makehtml\\makeindex.asp", PathForm::Local},
      {"\\Admin\\MakeHtml\\index.asp", PathForm::Local}, {"\\admin\\expo\\expo.asp", PathForm::Up},
      {"\\admin\\makehtmlx\\a.asp", PathForm::Up},       {"\\admin\\webtemp\\tarvoni_index.asp", PathForm::Up},
  };
  for (const Case& c : cases) EXPECT_EQ(PathFormOf(c.path), c.form) << c.path;
}

// A permission code is a whole text of two or three decimal digits.
bool IsPermissionCode(std::string_view code) {
  // The length test also turns away the empty text, which the digit loop would accept because it
  // has nothing to reject.
  if (code.size() != 2 && code.size() != 3) return false;
  for (char ch : code) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// What the rows mean: each names an administrator page class that serves the row's page, and its
// check as the page runs it; each view code belongs to a page whose codes go by view; each file
// manager root is a view of the file manager.
TEST(PermissionTables, EveryRowIsConsistent) {
  std::set<std::string_view> classes;
  // Rows are bound by reference because the end of the loop compares addresses: FindAdminPageCheck
  // must return this very row, which a copy could not satisfy.
  for (const AdminPageCheck& r : AdminPageChecks()) {
    SCOPED_TRACE(r.page);
    EXPECT_TRUE(classes.insert(r.class_name).second) << "two rows for " << r.class_name;
    EXPECT_EQ(vb::LCase(std::string(r.page)).rfind("\\admin\\", 0), 0u);
    const PageClass* cls = registry::FindByProgId("Quelvarin." + std::string(r.class_name));
    ASSERT_NE(cls, nullptr) << r.class_name << " is no page class";
    EXPECT_EQ(cls->page_path(), r.page);
    EXPECT_EQ(PathFormOf(r.page), r.paths);
    const bool has_code = r.form == CheckForm::GuardLoginCode || r.form == CheckForm::LoginCode;
    // This holds in both directions: a form that tests a code must have one, and a form that tests
    // only the login must have none.
    EXPECT_EQ(!r.code.empty(), has_code);
    if (!r.code.empty()) {
      EXPECT_TRUE(IsPermissionCode(r.code)) << r.code;
    }
    // The request guard goes first, so a check with the guard is the page's first block.
    if (r.form == CheckForm::GuardLoginCode || r.form == CheckForm::GuardLogin) {
      EXPECT_EQ(r.block, 1);
    }
    // Only the generator pages without a block of their own check ahead of their first block.
    if (r.block == 0) {
      EXPECT_EQ(r.form, CheckForm::Login);
      EXPECT_EQ(vb::LCase(std::string(r.page)).rfind("\\admin\\makehtml\\", 0), 0u);
    }
    EXPECT_EQ(FindAdminPageCheck(r.class_name), &r);
  }
  std::set<std::pair<std::string_view, std::string_view>> views;
  for (const AdminViewCode& v : AdminViewCodes()) {
    SCOPED_TRACE(std::string(v.class_name) + " view " + std::string(v.view));
    // The key is the pair of class and view, since different pages may use the same view number.
    EXPECT_TRUE(views.insert({v.class_name, v.view}).second) << "listed twice";
    const AdminPageCheck* page = FindAdminPageCheck(v.class_name);
    ASSERT_NE(page, nullptr) << "a view of no administrator page";
    EXPECT_EQ(page->code, "") << "a page with a page code asks no code per view";
    EXPECT_TRUE(IsPermissionCode(v.code)) << v.code;
    EXPECT_FALSE(v.view.empty());
    for (char ch : v.view) EXPECT_TRUE(ch >= '0' && ch <= '9') << "a view is a whole number";
  }
  std::set<int> roots;
  for (const FileManagerRoot& root : FileManagerRoots()) {
    SCOPED_TRACE(root.folder);
    EXPECT_TRUE(roots.insert(root.id).second);
    EXPECT_EQ(root.folder.substr(0, 1), "/");
    // The root's id, written as a decimal text, is its view: id 0 is looked up as "0" and gives
    // "141". A root with no view yields an empty optional and fails here.
    EXPECT_EQ(FindAdminViewCode("Class270", std::to_string(root.id)), root.code);
  }
  // The reverse direction: each view of the file manager must have a root, so neither table can
  // gain an entry alone.
  for (const AdminViewCode& v : AdminViewCodes()) {
    if (v.class_name == "Class270") {
      EXPECT_TRUE(roots.count(std::stoi(std::string(v.view)))) << v.view;
    }
  }
  EXPECT_EQ(FindAdminPageCheck("Class258")->code, "01");
  // Class names are found whatever their letter case, while views need the exact text, as the "01"
  // lookup below shows.
  EXPECT_EQ(FindAdminPageCheck("class249")->code, "121");
  EXPECT_EQ(FindAdminViewCode("Class198", "3"), "35");
  EXPECT_EQ(FindAdminViewCode("Class198", "4"), std::nullopt);
  EXPECT_EQ(FindAdminViewCode("Class27", "01"), std::nullopt);
  EXPECT_EQ(FindAdminViewCode("Class270", "0"), "141");
  // Both mistakes throw while the check is being built, before any request runs: a form that needs
  // a code but is given none, and a class without a row in the table.
  EXPECT_THROW(AdminAccessCheck(CheckForm::LoginCode), std::logic_error);
  EXPECT_THROW(AdminAccessCheckFor("Class9999"), std::logic_error);
}

}  // namespace
}  // namespace qv::frame
