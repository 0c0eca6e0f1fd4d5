// The HTML of the host's own small pages: the administrator and member login forms, the
// permission error page, the member-login messages ("/login/chklogin.asp?login=N"), the
// stand-in advertisement list and the minimal frame around pages without a host page file.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

// `text` with & < > " and ' escaped for HTML.
std::string HtmlEscape(std::string_view text);

// The administrator login form (posting to /admin/login.asp), with an optional message.
std::string AdminLoginPage(std::string_view message);
// The page of a logged-in administrator: links to the back-office pages and the logout.
std::string AdminHomePage(std::string_view admin_name,
                          const std::vector<std::string>& admin_page_paths);
// The page an administrator reaches without the permission a page asks ("err.asp").
std::string AdminPermissionErrorPage();
// The member login form (posting to /login/login1.asp), with an optional message.
std::string MemberLoginPage(std::string_view message);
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
// A short page with a title and a message (404 and the like).
std::string MessagePage(std::string_view title, std::string_view message);

// The frame around a page class without a host page file: the head, then the blocks' output.
std::string MinimalFrameHead(std::string_view title);
// The end of that frame.
std::string MinimalFrameTail();

}  // namespace qv::host
