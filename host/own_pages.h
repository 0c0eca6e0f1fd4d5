// The HTML of the host's own small pages: the administrator and member login forms, the
// permission error page, the member-login messages ("/login/chklogin.asp?login=N"), the
// stand-in advertisement list, the stand-in help sub-category list and the minimal frame around pages without a host page file.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

// `text` with & < > " and ' escaped for HTML.
std::string HtmlEscape(std::string_view text);

// The administrator login form (posting to /admin/login.asp), with an optional message; with
// `ask_code`, it asks for the verification code of the picture as well ("Verifycode").
std::string AdminLoginPage(std::string_view message, bool ask_code = false);
// A page of the host's plain frame with the title `title` and the HTML `body_html` as given.
std::string PlainPage(std::string_view title, std::string_view body_html);
// The page an administrator reaches without the permission a page asks ("err.asp").
std::string AdminPermissionErrorPage();
// The member login form (posting to /login/login1.asp), with an optional message and, with
// `ask_code`, the verification code.
std::string MemberLoginPage(std::string_view message, bool ask_code = false);
// The page after a member logged in.
std::string MemberWelcomePage(std::string_view user, bool paid);
// The message of "/login/chklogin.asp?login=N" for the text of N.
std::string ChkLoginPage(std::string_view login);
// One advertisement as the stand-in list shows it.
struct AdListEntry {
  std::string id;    // row key, for the edit page
  std::string adid;  // advertisement number, for the call-code and preview pages
  std::string name;
};
// The stand-in advertisement list ("/admin/ad/list.asp"), where the add and edit pages return:
// each advertisement with links to its edit, call-code and preview pages, and the add link.
std::string AdListPage(const std::vector<AdListEntry>& ads);
// One sub-category as the stand-in sub-category list shows it.
struct HelpTypeEntry {
  std::string typeid_;     // row key
  std::string shown_name;  // the stored name already escaped for display by the caller
};
// The stand-in sub-category list of one help category ("/admin/help/type.asp?sortid="), where
// the sub-category actions of Admin_Class_Ok.asp return: each sub-category with its rename link
// and its delete (a small form that posts, after a confirmation), and the add link. `sortid` is
// the category's id (digits), `shown_category` its name escaped for display by the caller.
std::string HelpTypeListPage(std::string_view sortid, std::string_view shown_category,
                             const std::vector<HelpTypeEntry>& types);
// A short page with a title and a message (404 and the like).
std::string MessagePage(std::string_view title, std::string_view message);

// The site's front page ("/"): the way to every public page of the system.
struct FrontPageData {
  std::string site_name;  // the site name of the settings
  std::string style;      // the demo's site style sheet (the template store's first sheet)
  struct Category {
    std::string name;
    std::string href;  // its product list
    int level = 1;     // 1, 2 or 3
  };
  std::vector<Category> categories;  // in display order, each followed by its subcategories
  struct Section {
    std::string name;
    std::string href;
  };
  std::vector<Section> news_sections;
};
std::string FrontPage(const FrontPageData& data);

// The bar at the top of every administrator host page: who is logged in, the way to the
// administrator home and the logout (or the login, for a visitor without one).
std::string AdminBar(std::string_view admin_name);
// The bar at the top of every member host page: the member (or that nobody is logged in), the
// member centre, the logout (for a member) and the public site.
std::string MemberBar(std::string_view member_name);
// `html` with `bar` placed right after its opening <body> tag; unchanged when it has none.
std::string WithBar(std::string html, std::string_view bar);

// The answer for a page that the built pages link to but that is outside this system; for a
// POST (`posted`) it says that what was sent was not stored.
std::string OutsidePage(std::string_view path, bool posted);
// The answer for an address that nothing of the site answers (404), likewise.
std::string NotFoundPage(std::string_view path, bool posted);

// The frame around a page class without a host page file: the head, then the blocks' output.
std::string MinimalFrameHead(std::string_view title);
// The end of that frame.
std::string MinimalFrameTail();

}  // namespace qv::host
