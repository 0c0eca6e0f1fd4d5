// The member delete cascade. What must stay true here:
// - no row that names a deleted member stays in the member-owned tables, and a member that
//   cannot be deleted keeps every row (one transaction, rolled back on any failure);
// - no file goes before the rows are committed, every file is recorded in the rows' transaction
//   (so a stop before its removal leaves it to the host's next start), and files are named from
//   whole-number ids only (the kit's static-page names);
// - the id and the login name reach SQL only as bound values.
#include "admin/lists/member_cascade.h"

#include <algorithm>
#include <string>
#include <vector>

#include "admin/lists/review_list.h"
#include "frame/page_values.h"
#include "frame/pending_removals.h"
#include "platform/ado/ado.h"

namespace qv::pages::lists {

namespace {

// The deletes after the member row has been read, in order: first those that name the member
// by its login name (its relations and its password, which ends its logins), then those by its
// id ("?").
constexpr std::string_view kByLoginName[] = {
    "delete from memberRelation where [user]=? or secuser=?",
    "delete from Qv_host_member_password where username=?",
};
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

// The static pages of the member's rows of one table: `columns` names the top level, the row
// id and, for offers, the offer type.
struct PageColumns {
  std::string_view table, sortid, id, type;
};
constexpr PageColumns kOfferPages{"info", "sortid", "info_id", "type"};
constexpr PageColumns kProductPages{"productshow", "Sortid", "id", ""};

std::vector<std::string> StaticPages(PageObject& page, ado::Connection& conn, const PageColumns& columns,
                                     const Variant& key) {
  std::vector<std::string> paths;
  auto rows = conn.Execute("select * from " + std::string(columns.table) + " where gsid=?", {key});
  for (; !rows->Eof(); rows->MoveNext()) {
    const ado::Recordset& row = *rows;
    const StaticPageIds ids{row(columns.sortid), row("typeid"), row("typeid_2"), row(columns.id)};
    const std::vector<std::string> more =
        columns.type.empty() ? ProductStaticPages(page, ids) : OfferStaticPages(page, ids, row(columns.type));
    paths.insert(paths.end(), more.begin(), more.end());
  }
  return paths;
}

}  // namespace

void MemberDeleteCascade(PageObject& page, const Variant& id, std::string_view failure_message) {
  try {
    const ado::ConnectionRef conn = frame::PageConnection(page);
    const Variant key = WholeNumberId(id);
    frame::DeleteWithRemovals(*conn, [&](frame::PendingRemovals& removals) {
      // A missing member has no current row: reading its login name fails here. On PostgreSQL
      // the row is locked first, so a member save in progress (which holds a share lock on it)
      // commits before the deletes below read the member's rows, and a later one finds no member.
      const bool pg = conn->Engine() == "PostgreSQL";
      auto member = conn->Execute(
          pg ? "select [user] from Qv_User where id=? for update" : "select [user] from Qv_User where id=?",
          {key});
      const Variant user((*member)("user").Text());
      removals.Record(*conn, StaticPages(page, *conn, kOfferPages, key));
      removals.Record(*conn, StaticPages(page, *conn, kProductPages, key));
      for (std::string_view statement : kByLoginName) conn->Execute(statement, Repeated(statement, user));
      for (std::string_view statement : kById) conn->Execute(statement, Repeated(statement, key));
    });
  } catch (...) {
    if (!failure_message.empty()) frame::resume_next([&] { Write(failure_message); });
    throw;
  }
}

}  // namespace qv::pages::lists
