// The administrator access check: the login test and permission test on the confirmed
// administrator cookie, the two refusals in both path forms, the check block in its forms, and
// the permission tables of every administrator page and view as data.
// Stateless; reads the calling thread's PageContext only.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frame/page_object.h"

namespace qv::frame {

// What the check block tests, in this order: the request guard (RequestHasNoSqlWords), the
// administrator login, the page's permission code. Own: the page checks in a block of its own.
enum class CheckForm {
  GuardLoginCode,  // guard, login and the page code
  LoginCode,       // login and the page code
  GuardLogin,      // guard and login
  Login,           // login only
  Own,
};
// Refusal targets: Local "login.asp"/"err.asp", Up "../login.asp"/"../err.asp".
enum class PathForm { Local, Up };

// The path form of a page: Local directly in \admin\ or in \admin\makehtml\, Up otherwise.
PathForm PathFormOf(std::string_view page_path);

// True when the cookie Velmarto carries a non-empty name and permission list that the server's
// confirmation accepts. Raises on a request that cannot be read (callers refuse then).
bool IsAdminLoggedIn();
// True when IsAdminLoggedIn and the confirmed list holds `code` as one of its whole codes.
bool HasAdminPermission(std::string_view code);

// Login refusal: writes the login script of `form`, ends the response, raises the abort code.
[[noreturn]] void AdminLoginRefusal(PathForm form);
// Permission refusal: redirects to the error page of `form`, raises the abort code.
[[noreturn]] void AdminPermissionRefusal(PathForm form);

// The login test inside a running block (form Login, and the start of own checks): refuses unless
// an administrator is logged in; an error in the test is logged under the running method and
// refused the same way.
void RequireAdminLogin(PageObject& page);
// A permission test inside a running block (the page code, or a view's code): refuses unless
// HasAdminPermission(code); an error is logged under the running method and refused.
void RequireAdminPermission(PageObject& page, std::string_view code);

// The check as a block of a page's block table, in `form` with the page code (the forms with
// Code). The path form follows from the page path.
BlockFn AdminAccessCheck(CheckForm form, std::string code = {});
// The check of a page as table kAdminPageChecks gives it (form and code by class name).
BlockFn AdminAccessCheckFor(std::string_view class_name);

// One row of the table of every administrator page's check.
struct AdminPageCheck {
  std::string_view page;        // page path
  std::string_view class_name;  // page class
  int block;                    // block that holds the check (0: ahead of Velmarto1, no block)
  CheckForm form;
  PathForm paths;
  std::string_view code;  // page code; "" when none or by view (kAdminViewCodes)
};
// The check of every administrator page.
std::span<const AdminPageCheck> AdminPageChecks();
// The row of a class, or nullptr.
const AdminPageCheck* FindAdminPageCheck(std::string_view class_name);

// One view code: on page `class_name`, the view value `view` needs `code`.
struct AdminViewCode {
  std::string_view class_name;
  std::string_view view;
  std::string_view code;
};
// The codes that pages ask per view (the about-us list's type and the file manager's roots
// included; the about-us type is compared as a number by its page).
std::span<const AdminViewCode> AdminViewCodes();
// The code that view `view` of class `class_name` needs, compared as text; nullopt when the
// table lists none for that value.
std::optional<std::string_view> FindAdminViewCode(std::string_view class_name, std::string_view view);

// The file manager's root folders by "id", with their codes.
struct FileManagerRoot {
  int id;
  std::string_view folder;
  std::string_view code;
};
std::span<const FileManagerRoot> FileManagerRoots();

}  // namespace qv::frame
