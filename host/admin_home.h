// The administrator home ("/admin/index.asp"): the back-office menu. The pages are grouped by
// what they look after, each under its caption, and each link opens its page in a useful state
// (a list on one of its views, the file manager on one of its roots). Every entry asks the
// permission code that its page (or view, or root) asks in the frame's permission tables; the
// home shows only the entries that the administrator's codes grant. Immutable data; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

// One link of the menu.
struct AdminMenuEntry {
  std::string caption;
  std::string href;  // a site path with its query
  std::string code;  // the permission code it asks; "" when the login alone opens it
};

// One group of the menu, with its caption.
struct AdminMenuGroup {
  std::string caption;
  std::vector<AdminMenuEntry> entries;
};

// The whole menu, in display order.
const std::vector<AdminMenuGroup>& AdminMenu();

// The administrator pages that are not on the menu because another page leads to them with the
// values they need (the advertisement list to an advertisement's pages, the help categories to
// their actions); site paths.
const std::vector<std::string_view>& AdminPagesReachedThroughOthers();

// The home of the administrator `admin_name` with the permission list `permissions` (codes
// joined by frame::kAdminCodeSeparator): the groups with the entries it grants; a group without
// one is left out.
std::string AdminHomePage(std::string_view admin_name, std::string_view permissions);

}  // namespace qv::host
