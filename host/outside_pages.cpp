// The outside addresses. A row groups the addresses of one missing piece of the site, so the
// README reads by piece; the host only needs the addresses.
#include "host/outside_pages.h"

#include "platform/vb/functions.h"

namespace qv::host {

// Holds one fixed table of site addresses and serves two uses from it: telling whether a request's
// path is in the table, and writing the table as Markdown. The rows are flattened once into a
// lower-case list, which is all the path test reads, while the Markdown comes from the rows
// themselves and so keeps their spelling and order. Both lists are function statics: C++ builds
// each once, on first use, even when several threads arrive together, and as const data they are
// then read without a lock.
const std::vector<OutsideAddressRow>& OutsideAddressRows() {
  // The rows hold string views into literals, which live as long as the program. An address or
  // text built at run time would need an owner that lives as long.
  static const std::vector<OutsideAddressRow> rows = {
      {{"/admin/about/save.asp", "/admin/expo/saveinfo.asp", "/admin/help/savehelp.asp"},
       "the saves of the about-us, exhibition-information and help-article add forms: what they post is not "
       "stored"},
      {{"/admin/about/edit.asp"}, "the edit page of the about-us list"},
      {{"/admin/mysj/edit.asp", "/admin/mysj/shenghe1.asp", "/admin/mysj/shenghe1_check.asp"},
       "the edit and approve pages of the trade offer review lists"},
      {{"/admin/spzs/edit.asp", "/admin/spzs/shenghe.asp", "/admin/spzs/shenghe1.asp", "/admin/spzs/set.asp"},
       "the edit, approve and recommendation pages of the product review lists"},
      {{"/admin/expo/edit.asp", "/admin/expo/editinfo.asp", "/admin/expo/shenghe.asp", "/admin/expo/shenghe1.asp",
        "/admin/expo/set.asp", "/admin/expo/class_ok.asp"},
       "the edit, approve and recommendation pages of the exhibition lists and the exhibition category actions"},
      {{"/admin/company/edit.asp", "/admin/company/workedit.asp", "/admin/Company/set.asp"},
       "the company and job edit pages and the company recommendation"},
      {{"/admin/user/edit.asp", "/admin/user/shenghe.asp", "/admin/user/shenghe1.asp",
        "/admin/user/attribute0.asp", "/admin/User/Attribute.asp"},
       "the edit, approve and attribute pages of the member lists"},
      {{"/admin/info/edit.asp", "/admin/info/class_ok.asp"}, "the news edit page and the news type actions"},
      {{"/admin/Sort/Admin_class_ok.asp", "/admin/Sort/type.asp"},
       "the category actions and the second-level categories of a top-level category"},
      {{"/admin/help/edit.asp"}, "the edit page of the help articles"},
      {{"/admin/ad/AdvUploadPicture.asp"}, "the picture upload of the advertisement edit page"},
      {{"/admin/Item/Admin_ItemCollection.asp"}, "the collection page, where a collection schedule hands over"},
      {{"/ad/"}, "the advertisement server and its picture upload"},
      {{"/about/"}, "the public about-us, contact and advertising pages"},
      {{"/company/"}, "the members' company sites"},
      {{"/help/"}, "the public help centre (its article pages)"},
      {{"/search/"}, "the product search"},
      {{"/tradeinfo/"}, "the top-level category lists and the trade offer pages"},
      {{"/trustadv/rempost.asp"},
       "the form for a review of a company, from the company card of the product pages"},
      {{"/member/getprice/message_product.asp", "/member/myfriend/addfriend.asp"},
       "the member's price enquiry and contact book"},
      {{"/member/tradeinfo/edit.asp", "/member/tradeinfo/edit2.asp", "/member/modify/modify_pass.asp"},
       "the member's list of its own trade offers (from the member menu) and its password change"},
      {{"/soft/mb/"},
       "the template packages, on the site `TemplatePackageSite` names (this site when it is empty)"},
  };
  return rows;
}

const std::vector<std::string>& OutsidePaths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    for (const auto& row : OutsideAddressRows()) {
      // Some rows have capitals: "/admin/Company/set.asp" is kept here as
      // "/admin/company/set.asp". Left as written, it could never equal the lower-case path it is
      // compared with.
      for (std::string_view a : row.addresses) out.push_back(vb::LCase(a));
    }
    return out;
  }();
  return paths;
}

bool IsOutsidePath(std::string_view lower_path) {
  for (const auto& p : OutsidePaths()) {
    // An entry ending in a slash is a prefix, any other must equal the whole path. "/ad/" takes
    // "/ad/" and "/ad/x.asp", but neither "/ad" nor "/admin/login.asp", because the slash is part
    // of what is compared.
    if (p.ends_with('/') ? lower_path.starts_with(p) : lower_path == p) return true;
  }
  return false;
}

std::string OutsideAddressTable() {
  std::string out = "| address | what it would be |\n|---|---|\n";
  for (const auto& row : OutsideAddressRows()) {
    out += "| ";
    for (std::size_t i = 0; i < row.addresses.size(); ++i) {
      // The comma goes before each address but the first, so two addresses give "`/a`, `/b`" in
      // one cell. Nothing is escaped, so a new row must not contain a vertical bar, which would
      // start another cell.
      out += (i ? ", `" : "`") + std::string(row.addresses[i]) + "`";
    }
    out += " | " + std::string(row.what) + " |\n";
  }
  return out;
}

}  // namespace qv::host
