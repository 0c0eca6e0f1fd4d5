// The member delete cascade. What must stay true here:
// - no row that names a deleted member stays in the member-owned tables, and a member that
//   cannot be deleted keeps every row (one transaction, rolled back on any failure);
// - no file goes before the rows are committed, and files are named from whole-number ids only
//   (the kit's static-page names);
// - the id and the login name reach SQL only as bound values.
#include "admin/lists/member_cascade.h"

#include <algorithm>
#include <string>
#include <vector>

#include "admin/lists/review_list.h"
#include "frame/page_values.h"
#include "platform/ado/ado.h"

namespace qv::pages::lists {

namespace {

// The deletes after the member row has been read, in order; "?" is the member id, except for
// the relations, which name the member by its login name.
constexpr std::string_view kByLoginName = "delete from memberRelation where [user]=? or secuser=?";
constexpr std::string_view kById[] = {
    "delete from book where bookid=? or gsid=?",
    "delete from emailorder where gsid=?",
    "delete from getprice where mycid=? or sendcid=?",
    "delete from getprice1 where mycid=? or sendcid=?",
    "delete from trustadv where bprid=? or pjrid=?",
    "delete from work where gsid=?",
    "delete from info where gsid=?",
    "delete from productclass where gsid=?",
    "delete from productshow where gsid=?",
    "delete from Qv_User where id=?",
};

// The same value for every "?" of `statement`.
ado::Params Repeated(std::string_view statement, const Variant& value) {
  return ado::Params(static_cast<size_t>(std::count(statement.begin(), statement.end(), '?')), value);
}

// What names the static pages of one offer or product.
struct StaticPage {
  StaticPageIds ids;
  Variant type;  // offers: "卖" or "买"; products: Empty
};

// The static pages of the member's rows of one table: `columns` names the top level, the row
// id and, for offers, the offer type.
struct PageColumns {
  std::string_view table, sortid, id, type;
};
constexpr PageColumns kOfferPages{"info", "sortid", "info_id", "type"};
constexpr PageColumns kProductPages{"productshow", "Sortid", "id", ""};

std::vector<StaticPage> ReadStaticPages(ado::Connection& conn, const PageColumns& columns, const Variant& key) {
  std::vector<StaticPage> pages;
  auto rows = conn.Execute("select * from " + std::string(columns.table) + " where gsid=?", {key});
  for (; !rows->Eof(); rows->MoveNext()) {
    const ado::Recordset& row = *rows;
    pages.push_back({{row(columns.sortid), row("typeid"), row("typeid_2"), row(columns.id)},
                     columns.type.empty() ? Variant() : row(columns.type)});
  }
  return pages;
}

}  // namespace

void MemberDeleteCascade(PageObject& page, const Variant& id, std::string_view failure_message) {
  std::vector<StaticPage> offers, products;
  try {
    const ado::ConnectionRef conn = frame::PageConnection(page);
    const Variant key = WholeNumberId(id);
    ado::Transaction cascade(*conn);
    {
      // A missing member has no current row: reading its login name fails here.
      auto member = conn->Execute("select [user] from Qv_User where id=?", {key});
      const Variant user((*member)("user").Text());
      offers = ReadStaticPages(*conn, kOfferPages, key);
      products = ReadStaticPages(*conn, kProductPages, key);
      conn->Execute(kByLoginName, Repeated(kByLoginName, user));
    }
    for (std::string_view statement : kById) conn->Execute(statement, Repeated(statement, key));
    cascade.Commit();
  } catch (...) {
    if (!failure_message.empty()) frame::resume_next([&] { Write(failure_message); });
    throw;
  }
  for (const StaticPage& offer : offers) DeleteOfferStaticPages(page, offer.ids, offer.type);
  for (const StaticPage& product : products) DeleteProductStaticPage(page, product.ids);
}

}  // namespace qv::pages::lists
