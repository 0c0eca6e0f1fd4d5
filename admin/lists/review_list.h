// The list kit of the administrator review lists: the intake that checks the view and runs the
// batch delete, the list query with its bound filters, the search-word mark, the small value
// blocks of the search form, link building, and the deletes of rows with their static pages and
// pictures (fso_DeleteFile, the static-page name). A list page says how it differs in data (its
// view table, query, columns, messages and delete cascade) and calls these. Stateless; every
// function works on the calling thread's page object and PageContext.
//
// Escaping. The texts members wrote (offer subjects, product names, titles, company names)
// go out through ShownText: HTML-escaped, except that a character reference stays as it is, so
// a text stored through Replace_Text (which HTML-encodes) shows as typed and is not encoded
// twice; the search word is cleaned the same way when the intake reads it (keywords), so it
// marks the shown text in the form the text was stored. Values taken from the request and
// written as they came (the "type" filter) go through WriteRequestEscaped; file names that reach
// an attribute are HTML-escaped (Server.HTMLEncode); ids are whole numbers from the database. A
// value in a link's query string is URL-encoded (Encoded, ListLink). Rich text stored as posted
// (an offer's details) is never written by a list.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/fields.h"
#include "frame/page_object.h"
#include "frame/paging.h"
#include "frame/static_pages.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"

namespace qv::pages::lists {

using frame::PageObject;
using vb::Variant;

// ---- Fields ----------------------------------------------------------------------------------

// The fields the kit reads and writes besides frame::f (rs, msg_per_page, ...).
namespace lf {
inline const frame::Field action{"action"};
inline const frame::Field keywords{"keywords"};
using frame::f::sql;
inline const frame::Field result{"result"};
}  // namespace lf

// ---- Views -----------------------------------------------------------------------------------

// A part of a view's condition that is made for each request (from the clock, the database
// kind ...); it may leave what it made in a page field as well.
using ViewCondition = std::string (*)(PageObject& page);

// One view of a list: the exact text of the request value "action" that selects it, the
// permission code it needs and the SQL condition that selects its rows (a fixed text, and the
// part made per request when the view has one; both are joined with "and").
struct ListView {
  std::string_view action;     // "0"
  std::string_view code;       // "33"
  std::string_view condition;  // "info.flag=0 and info.jinji=0"; "" for none
  ViewCondition condition_of = nullptr;
};
using ViewTable = std::span<const ListView>;

// Every list page with views registers its table once, after its class, so that a test can prove
// that the views' codes are the ones of the access table (frame/admin_access.cpp), the table the
// administrator's grants are made from:
//   const bool kViewsRegistered = lists::RegisterListViews(kClass202, kViews);
// Registration happens while static constants are initialised; reading is for tests.
struct ListViews {
  const frame::PageClass* page_class;
  ViewTable views;
};
bool RegisterListViews(const frame::PageClass& page_class, ViewTable views);
// The registered tables, in registration order.
const std::vector<ListViews>& RegisteredListViews();

// The view whose value equals `action` exactly (as text), or nullptr.
const ListView* FindView(ViewTable views, std::string_view action);

// The view of the page field action: refuses with the page's error page and the abort code
// when the field holds no view of the table or the administrator lacks the view's code.
const ListView& RequireListView(PageObject& page, ViewTable views);

// ---- Intake ----------------------------------------------------------------------------------

// What the intake writes for a missing view (then the response ends).
inline constexpr std::string_view kScriptOpen = "<script language='javascript'>";
inline constexpr std::string_view kBadRequestAlert = "alert('您提交的信息不符合规范！');";
inline constexpr std::string_view kStepBack = "javascript:history.back(-1)</SCRIPT>";

// The intake of a list with views: an empty "action" gets the alert and ends the response; one
// that is not numeric is redirected to /login/chklogin.asp?login=4; one outside the table or
// whose code the administrator lacks goes to the error page; all three raise the abort code.
// Then the batch delete of the ticked ids (frame::BatchDelete), then the fields action (as
// received) and keywords (Replace_Text of "keywords"). `fields` names the batch delete's
// fields on pages whose key has another name.
void ReviewListIntake(PageObject& page, ViewTable views, const frame::BatchDeleteFields& fields = {});
// ReviewListIntake as a block of a page's block table.
frame::BlockFn ReviewListIntakeBlock(ViewTable views, frame::BatchDeleteFields fields = {});

// The intake of a list without views: the batch delete, then keywords.
void DeleteThenTakeSearchWord(PageObject& page, const frame::BatchDeleteFields& fields = {});
// DeleteThenTakeSearchWord as a block.
frame::BlockFn DeleteThenTakeSearchWordBlock(frame::BatchDeleteFields fields = {});

// keywords = Replace_Text of the request value "keywords".
void TakeSearchWord(PageObject& page);

// What a list does when the number it takes is missing or empty.
enum class MissingNumber {
  Refused,   // the list's view ("pass"): the alert above, the response ended, the abort code
  NoFilter,  // an optional filter ("typeid"): the page field stays as it is
};
// A number the list takes by its key: a non-empty request value that Chkrequest refuses
// (letters, blanks) is redirected to /login/chklogin.asp?login=4 and raises the abort code; an
// accepted value goes into the page field `key` as received.
void TakeNumber(PageObject& page, std::string_view key, MissingNumber missing);

// ---- Query -----------------------------------------------------------------------------------

// The page size of the review lists (a list query's default).
inline constexpr int32_t kRowsPerPage = 20;

// A filter by a number that the intake took into a page field (TakeNumber): the column equals
// the field's value as a number. An empty field filters nothing. With `only`, just those numbers filter and any other number lists every row (a
// view "2" of all rows). A number that is no whole number in the Long range matches no row of an
// id column.
struct NumberFilter {
  std::string_view key = {};           // the page field, named after its request key: "typeid"
  std::string_view column = {};        // "expoinfo.typeid"; "" for no filter
  std::span<const int32_t> only = {};  // {0, 1}: the numbers that filter
};

// A list's query: select list and tables, a fixed condition, the views, the filters bound from
// the request and the order. The statement reads
//   <select> where <condition> and <view condition> and <type_column>=? and <number column>=?
//   ... and <search_column> like ? order by <order>
// leaving out what is empty; with a second search column the search reads
//   (<search_column> like ? or <second_search_column> like ?).
struct ListQuery {
  std::string_view select = {};                       // "select info.*,Qv_User.flag as corflag from info,Qv_User"
  std::string_view condition = {};                    // "Qv_User.id=info.gsid and Qv_User.flag=1"; "" for none
  ViewTable views = {};                               // empty: a list without views
  std::string_view type_column = {};                  // filtered by the request value "type" when it is not empty
  std::span<const NumberFilter> number_filters = {};  // each filters by a number the intake took
  std::string_view search_column = {};                // searched for keywords with LIKE "%" word "%"
  std::string_view second_search_column = {};         // a row matches when either column holds the word
  std::string_view order = {};                        // "info_ID desc"
  int32_t page_size = kRowsPerPage;                   // msg_per_page
};

// Checks the view (RequireListView, when the query has views), builds the statement into sql,
// opens rs on conn (keyset, read-only) with the filters bound, and sets msg_per_page to the
// query's page size.
void OpenList(PageObject& page, const ListQuery& query);
// OpenList as a block.
frame::BlockFn ListQueryBlock(const ListQuery& query);

// ---- Writers ---------------------------------------------------------------------------------

// The frame's writers (frame/writers.h) and the tick box and delete button beside the batch
// delete (frame/paging.h), so that list pages find the whole kit under lists::.
using frame::DeleteButton;
using frame::DeleteConfirm;
using frame::SelectedWhen;
using frame::TickBox;
using frame::Write;
using frame::WriteField;
using frame::WriteRequestEscaped;

// ---- Rows ------------------------------------------------------------------------------------

// `text` with every occurrence of `word`, left to right and without overlap, wrapped in
// "<font color=red>" and "</font>", keeping the text's own letters. The word is plain text;
// with IgnoreCase ASCII letters match whatever their case. An empty word leaves the text as it is.
enum class MarkCase { IgnoreCase, MatchCase };
std::string MarkSearchWord(std::string_view text, std::string_view word,
                           MarkCase mark_case = MarkCase::IgnoreCase);

// A list's table as a block: `write_header`, then `write_row` for each item of the current page
// of rs (frame::ForEachListRow; the no-data line instead when the list is empty).
using RowWriter = void (*)(PageObject& page, ado::Recordset& row);
frame::BlockFn ListTableBlock(RowWriter write_row, void (*write_header)());

// True when a stored value equals the number `n` (vb::IsNumber).
using vb::IsNumber;

// The row of Qv_User whose id is `gsid`, opened into the page field `into` (keyset, read-only).
std::shared_ptr<ado::Recordset> OpenMember(PageObject& page, const frame::Field& into, const Variant& gsid);
// A stored text column of the current row as a list shows it: escaped for element text and
// double-quoted attributes, shown as typed also when it was stored HTML-encoded
// (labels::DisplayEscape). For text that members wrote through pages outside the system.
std::string ShownText(const ado::Recordset& row, std::string_view column);

// The link to a member's company in the administration, from its Qv_User row:
// <a href='../Company/edit.asp?id=ID'>QYMC</a>, the company name as ShownText writes it.
std::string MemberLink(ado::Recordset& member);
// The paid member's mark after the link: the trust icon and the member's trust score.
std::string TrustMark(ado::Recordset& member);

// ---- Links -----------------------------------------------------------------------------------

// The search word as links carry it: the request value "keywords" as the administrator typed
// it, so that the next page's Replace_Text gives the same keywords (the cleaned form would be
// cleaned again and drift: an apostrophe would double at every step).
std::string SearchWordForLinks();
// Server.URLEncode of a text.
std::string Encoded(std::string_view text);
// file?k1=<v1 URL-encoded>&k2=<v2 URL-encoded>...
std::string ListLink(std::string_view file,
                     std::initializer_list<std::pair<std::string_view, std::string>> params);
// Calls listPages with `link` and writes its (empty) result.
void WritePager(PageObject& page, const std::string& link);

// ---- Files -----------------------------------------------------------------------------------

// A site path the deletes may act on: "/" or a run of "../" first, then single file names
// (fso::IsSingleFileName) separated by "/" (no empty, "." or ".." part after the start).
bool IsSitePath(std::string_view path);

// fso_DeleteFile(PhFileName): deletes one file of the site by its site path (relative to the
// page's folder, or from the root with a leading "/"), forced. Null, "", a name holding
// "http://" (any case) and a name that is not a site path are left alone; every failure (no
// such file, a path the server cannot map or that leaves the site root) is passed over.
Variant fso_DeleteFile(PageObject& page, Variant& PhFileName);
// Its helper-table entry (inline, so page classes may copy it while static constants are
// initialised).
inline const frame::Helper kFsoDeleteFile{
    "fso_DeleteFile", {"PhFileName"}, [](PageObject& page, frame::HelperArgs& a, Variant&) {
      fso_DeleteFile(page, a[0]);
    }};

// The ids that name a row's static page (frame/static_pages.h).
using frame::StaticPageIds;

// The site paths of the static copies of one offer (frame::OfferCopyPaths) with the page's
// extension.
std::vector<std::string> OfferStaticPages(PageObject& page, const StaticPageIds& ids, const Variant& type);
// The site paths of the static copies of one product (frame::ProductCopyPaths).
std::vector<std::string> ProductStaticPages(PageObject& page, const StaticPageIds& ids);

// The offer's picture that is no file of its own.
using frame::kNoPicture;

// The delete of one offer: its picture (newspic + picture, unless it is "nopicture.gif" or not a
// plain file name; the lookup borrows rs and leaves it released), then its info row (the
// statement kept in sql when the page has that field); its static pages are recorded with the
// row's delete and removed after it (frame::DeleteWithRemovals).
void DeleteOffer(PageObject& page, const Variant& id);
// The delete of one product: its productshow row, its static page recorded with it and removed
// after it.
void DeleteProduct(PageObject& page, const Variant& id);
// What a list whose delete reports its failures writes for a row it could not delete.
inline constexpr std::string_view kDeleteFailedMessage = "删 除 失 败 !<br>";

// A row id as deletes bind it: a Long, when `id` is a whole number in the Long range (a number,
// or a text of digits as frame::WholeLong reads it); raises Type mismatch otherwise.
Variant WholeNumberId(const Variant& id);

// The delete of one row by a statement with one "?" for the id (a whole number, WholeNumberId).
// When the id is none or the statement fails, `failure_message` (when not empty) is written into
// the page and the error goes on to the caller's ErrorLog line.
void DeleteRow(PageObject& page, std::string_view statement, const Variant& id,
               std::string_view failure_message = {});

// The helper-table entry deleteannounce(<param>) with a page's cascade; the parameter is named
// after the page's key ("id" on most pages).
frame::Helper DeleteAnnounce(std::function<void(PageObject&, const Variant& id)> cascade,
                             std::string param = "id");

}  // namespace qv::pages::lists
