// The list kit of the administrator review lists. What must stay true here:
// - nothing is deleted before the view's permission code has been granted, and a malformed id
//   list deletes nothing (the frame's batch delete converts every id first);
// - every value from the request reaches SQL as a bound parameter;
// - a file is deleted only through a site path made of plain file names and whole-number ids,
//   mapped by the server (which refuses a path that leaves the site root) and removed by the
//   file-system object (which is confined to the site root as well).
#include "admin/lists/review_list.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/pending_removals.h"
#include "labels/escape.h"
#include "platform/fso/file_names.h"
#include "platform/fso/fso.h"
#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"
#include "platform/web/web.h"

namespace qv::pages::lists {

namespace f = frame::f;

namespace {

using frame::IsBlank;
using frame::PageConnection;

// The cast turns an object of another class into error 429 instead of a null pointer, so callers
// use the result unchecked. fso_DeleteFile passes that error over; in DeleteOffer it stops the
// delete.
std::shared_ptr<fso::FileSystemObject> CreateFileSystemObject() {
  vb::ObjectRef obj = frame::Server().CreateObject("Scripting.FileSystemObject");
  auto fs = std::dynamic_pointer_cast<fso::FileSystemObject>(obj);
  if (!fs) throw vb::ScriptError(429);  // ActiveX component can't create object
  return fs;
}

}  // namespace

// ---- Views -----------------------------------------------------------------------------------

namespace {
// A function-local static is built at its first use. Tables register from static constants of
// several page files, whose initialisation order is not fixed, so a namespace-level vector might
// be used before it exists.
std::vector<ListViews>& ViewRegistry() {
  static std::vector<ListViews> registry;
  return registry;
}
}  // namespace

// Keeps the address of the class and a span of the views, not copies, so both must outlive the
// registry. The result is there only to give a static constant something to be initialised with.
bool RegisterListViews(const frame::PageClass& page_class, ViewTable views) {
  ViewRegistry().push_back({&page_class, views});
  return true;
}

const std::vector<ListViews>& RegisteredListViews() { return ViewRegistry(); }

// The first match wins when two views share a value, and the pointer leads into the caller's
// table. The comparison is by text, so "00" does not find the view "0" although both are numeric.
const ListView* FindView(ViewTable views, std::string_view action) {
  for (const ListView& v : views) {
    if (v.action == action) return &v;
  }
  return nullptr;
}

const ListView& RequireListView(PageObject& page, ViewTable views) {
  const ListView* view = FindView(views, page[lf::action].Text());
  // The refusal raises the abort code and does not come back; the dereference of view below
  // depends on that.
  if (!view) frame::AdminPermissionRefusal(frame::PathFormOf(page.page_path()));
  frame::RequireAdminPermission(page, view->code);
  return *view;
}

// ---- Intake ----------------------------------------------------------------------------------

namespace {

// The alert of a request without its view value; ends the response and raises the abort code.
[[noreturn]] void RefuseMissingView() {
  web::Response& out = frame::Response();
  out.Write(Variant(kScriptOpen));
  out.Write(Variant(kBadRequestAlert));
  out.Write(Variant(kStepBack));
  // End comes after the three writes because nothing can be added to an ended response. The abort
  // then unwinds the page's code, so no caller continues with the missing value.
  out.End();
  frame::RaiseAbort();
}

}  // namespace

void ReviewListIntake(PageObject& page, ViewTable views, const frame::BatchDeleteFields& fields) {
  web::Request& request = frame::Request();
  const Variant action = request("action");
  // The blank test comes first so that a missing view gets the alert and not the login redirect
  // that RequireNumeric gives.
  if (IsBlank(action)) RefuseMissingView();
  frame::RequireNumeric(page, action);
  const ListView* view = FindView(views, action.Text());
  if (!view) frame::AdminPermissionRefusal(frame::PathFormOf(page.page_path()));
  frame::RequireAdminPermission(page, view->code);

  frame::BatchDelete(page, fields);

  // Set only after the checks and the delete, so a refused request leaves no action behind.
  // OpenList later reads this field, not the request, and checks view and permission again through
  // RequireListView.
  page[lf::action] = action;
  TakeSearchWord(page);
}

frame::BlockFn ReviewListIntakeBlock(ViewTable views, frame::BatchDeleteFields fields) {
  // The block owns its copy of `fields`, but `views` is a span: the table behind it must live as
  // long as the block.
  return [views, fields = std::move(fields)](PageObject& page) { ReviewListIntake(page, views, fields); };
}

void DeleteThenTakeSearchWord(PageObject& page, const frame::BatchDeleteFields& fields) {
  frame::BatchDelete(page, fields);
  TakeSearchWord(page);
}

frame::BlockFn DeleteThenTakeSearchWordBlock(frame::BatchDeleteFields fields) {
  return [fields = std::move(fields)](PageObject& page) { DeleteThenTakeSearchWord(page, fields); };
}

void TakeSearchWord(PageObject& page) {
  Variant word = frame::Request()("keywords");
  page[lf::keywords] = frame::Replace_Text(page, word);
}

void TakeNumber(PageObject& page, std::string_view key, MissingNumber missing) {
  const Variant value = frame::Request()(key);
  // A blank value has to leave here, before RequireNumeric, or an optional filter left empty would
  // be judged as a number.
  if (IsBlank(value)) {
    if (missing == MissingNumber::Refused) RefuseMissingView();
    return;
  }
  frame::RequireNumeric(page, value);
  // NumberCondition finds the value under the same text, so a filter's key must equal the key
  // taken here. The value is stored unconverted; the conversion to a number happens there.
  page.field(key) = value;
}

// ---- Query -----------------------------------------------------------------------------------

namespace {

// The condition of a number filter, its parameter added to `params`; "" when it filters nothing.
std::string NumberCondition(PageObject& page, const NumberFilter& filter, ado::Params& params) {
  if (filter.column.empty()) return {};
  const Variant value = page.field(filter.key);
  if (IsBlank(value)) return {};
  const double number = vb::CDbl(value);
  // Read as a double first, so that 2.5 or 3000000000 can be recognised and answered instead of
  // failing in a conversion to Long. The range test also keeps the cast to int32_t below defined.
  const bool whole = number == std::floor(number) && number >= INT32_MIN && number <= INT32_MAX;
  // This test precedes the whole-number test on purpose: with `only` {0, 1}, both 2 and 2.5 add no
  // condition and every row is listed, while without `only` 2.5 gives "1=0" and no row.
  if (!filter.only.empty()) {
    bool filters = false;
    for (int32_t n : filter.only) filters = filters || (whole && n == number);
    if (!filters) return {};
  }
  // An id column holds whole numbers only; the engines would refuse such a parameter.
  if (!whole) return "1=0";
  // Added together with the "=?" returned below; the paths that return no marker add no parameter,
  // which keeps the two in step.
  params.emplace_back(static_cast<int32_t>(number));
  return std::string(filter.column) + "=?";
}

}  // namespace

// Parameters are bound by position, so each condition with a "?" must add its parameters at the
// same point in the sequence as its text. Moving one of the blocks below means moving both halves.
void OpenList(PageObject& page, const ListQuery& query) {
  std::vector<std::string> conditions;
  ado::Params params;
  // The fixed and view conditions bring no parameters, so they must hold no "?". They are joined
  // with "and" without brackets, so one that contains "or" at its top level needs its own.
  if (!query.condition.empty()) conditions.emplace_back(query.condition);
  if (!query.views.empty()) {
    const ListView& view = RequireListView(page, query.views);
    if (!view.condition.empty()) conditions.emplace_back(view.condition);
    // Pushed without a test for empty text: a condition_of that returned "" would leave a dangling
    // "and" or "where" in the statement.
    if (view.condition_of) conditions.push_back(view.condition_of(page));
  }
  if (!query.type_column.empty()) {
    const std::string type = frame::Request()("type").Text();
    if (!type.empty()) {
      conditions.push_back(std::string(query.type_column) + "=?");
      params.emplace_back(type);
    }
  }
  for (const NumberFilter& filter : query.number_filters) {
    if (std::string number = NumberCondition(page, filter, params); !number.empty()) {
      conditions.push_back(std::move(number));
    }
  }
  const std::string word = page[lf::keywords].Text();
  if (!query.search_column.empty() && !word.empty()) {
    const std::string pattern = "%" + word + "%";
    if (query.second_search_column.empty()) {
      conditions.push_back(std::string(query.search_column) + " like ?");
    } else {
      // "and" binds tighter than "or", so without the brackets a hit in the second column would
      // bypass all the conditions before it. Two markers need the pattern twice: once here and
      // once after the branch.
      conditions.push_back("(" + std::string(query.search_column) + " like ? or " +
                           std::string(query.second_search_column) + " like ?)");
      params.emplace_back(pattern);
    }
    params.emplace_back(pattern);
  }

  std::string statement(query.select);
  // With condition "a.x=1", type "2" on column "a.t" and the word "pen" on "a.n", this gives "
  // where a.x=1 and a.t=? and a.n like ?" with the parameters "2" and "%pen%".
  for (size_t k = 0; k < conditions.size(); ++k) statement += (k == 0 ? " where " : " and ") + conditions[k];
  if (!query.order.empty()) statement += " order by " + std::string(query.order);
  page[lf::sql] = Variant(statement);

  auto list = std::make_shared<ado::Recordset>();
  // The field and `list` share one recordset. It is stored before Open, so if Open raises, rs
  // holds this unopened recordset and no longer an earlier list.
  page[f::rs] = Variant(vb::ObjectRef(list));
  list->Open(statement, PageConnection(page), ado::adOpenKeyset, ado::adLockReadOnly, params);
  page[f::msg_per_page] = Variant(query.page_size);
}

frame::BlockFn ListQueryBlock(const ListQuery& query) {
  // Copying the query copies only its views and spans; the texts and tables they point to must
  // outlive the block, as constants do.
  return [query](PageObject& page) { OpenList(page, query); };
}

// ---- Rows ------------------------------------------------------------------------------------

std::string MarkSearchWord(std::string_view text, std::string_view word, MarkCase mark_case) {
  // Also protects the loop: an empty needle is found at every position without moving pos, so it
  // would never end. The text must already be escaped, since escaping the result would break the
  // added tags.
  if (word.empty()) return std::string(text);
  // ASCII lower-casing keeps every byte in place, so offsets in the folded text are offsets in
  // the text; a match of UTF-8 text always starts on a character boundary.
  const std::string hay = mark_case == MarkCase::IgnoreCase ? vb::LCase(text) : std::string(text);
  const std::string needle = mark_case == MarkCase::IgnoreCase ? vb::LCase(word) : std::string(word);
  std::string out;
  size_t pos = 0;
  // For "abABa" and "ab" without case, hits at 0 and 2 are wrapped and the tail "a" is appended
  // after the loop. Pieces are cut from `text`, not from the folded copy, which keeps "AB" in
  // capitals.
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, pos)) {
    out.append(text.substr(pos, at - pos));
    out += "<font color=red>";
    out.append(text.substr(at, needle.size()));
    out += "</font>";
    pos = at + needle.size();
  }
  out.append(text.substr(pos));
  return out;
}

// An id without a member still gives an open recordset, standing at Eof, so test that before
// reading a column. MemberLink and TrustMark do not test it.
std::shared_ptr<ado::Recordset> OpenMember(PageObject& page, const frame::Field& into, const Variant& gsid) {
  auto member = std::make_shared<ado::Recordset>();
  page[into] = Variant(vb::ObjectRef(member));
  member->Open("select * from Qv_User where id=?", PageConnection(page), ado::adOpenKeyset, ado::adLockReadOnly,
               {gsid.Value()});
  return member;
}

std::string ShownText(const ado::Recordset& row, std::string_view column) {
  return labels::DisplayEscape(row(column).Text());
}

std::string MemberLink(ado::Recordset& member) {
  return "<a href='../Company/edit.asp?id=" + member("id").Text() + "'>" + ShownText(member, "qymc") + "</a>";
}

std::string TrustMark(ado::Recordset& member) {
  return " <IMG src=\"../../images/trust1.gif\" alt=\"Zuv会员\" width=22 height=14 border=0 align=top> " +
         ShownText(member, "trust_score");
}

// ---- Links -----------------------------------------------------------------------------------

frame::BlockFn ListTableBlock(RowWriter write_row, void (*write_header)()) {
  return [write_row, write_header](PageObject& page) {
    // Held here for the whole loop, so the recordset stays alive even if a row writer puts
    // something else into rs.
    auto list = page[frame::f::rs].As<ado::Recordset>();
    frame::ForEachListRow(
        page, [&] { write_row(page, *list); }, write_header);
  };
}

std::string SearchWordForLinks() { return frame::Request()("keywords").Text(); }

std::string Encoded(std::string_view text) { return frame::Server().URLEncode(text); }

std::string ListLink(std::string_view file,
                     std::initializer_list<std::pair<std::string_view, std::string>> params) {
  std::string link(file);
  bool first = true;
  for (const auto& [key, value] : params) {
    // The first pair always gets "?", so `file` must not carry a query string already. Keys are
    // written as they are and values encoded: {"action","0"}, {"keywords","a&b"} becomes
    // "?action=0&keywords=a%26b".
    link += first ? "?" : "&";
    link += key;
    link += "=";
    link += Encoded(value);
    first = false;
  }
  return link;
}

void WritePager(PageObject& page, const std::string& link) {
  Variant linkfile(link);
  frame::Response().Write(frame::listPages(page, linkfile));
}

// ---- Files -----------------------------------------------------------------------------------

bool IsSitePath(std::string_view path) {
  if (path.empty()) return false;
  size_t pos = 0;
  if (path[0] == '/') {
    pos = 1;
  } else {
    while (path.substr(pos, 3) == "../") pos += 3;
  }
  // Refuses a path that is all prefix, such as "/" or "../". For "../../pic/a.gif" pos stands at 6
  // here, and the parts "pic" and "a.gif" are tested next.
  if (pos >= path.size()) return false;
  while (true) {
    const size_t slash = path.find('/', pos);
    const std::string_view part =
        path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (!fso::IsSingleFileName(part)) return false;
    if (slash == std::string_view::npos) return true;
    // After a trailing slash pos equals the length, so the next part is empty and the path is
    // refused; "a//b" fails the same way.
    pos = slash + 1;
  }
}

Variant fso_DeleteFile(PageObject& page, Variant& PhFileName) {
  return frame::RunHelper(page, "fso_DeleteFile", [&](Variant&) {
    const Variant name = PhFileName.Value();
    if (IsBlank(name) || name.is_array() || name.is_object()) return;
    const std::string path = name.Text();
    if (vb::LCase(path).find("http://") != std::string::npos) return;
    if (!IsSitePath(path)) return;
    // Every failure of the delete itself is passed over: the caller cannot tell.
    frame::resume_next([&] {
      const std::string physical = frame::Server().MapPath(path);
      CreateFileSystemObject()->DeleteFile(physical, true);
    });
  });
}

namespace {
// The site's extension as loaded; Empty on a page without the settings fields.
Variant SiteExtension(PageObject& page) {
  const Variant* ext = page.find_field("html_shtml");
  return ext ? *ext : Variant();
}
}  // namespace

std::vector<std::string> OfferStaticPages(PageObject& page, const StaticPageIds& ids, const Variant& type) {
  return frame::OfferCopyPaths(ids, type, SiteExtension(page));
}

std::vector<std::string> ProductStaticPages(PageObject& page, const StaticPageIds& ids) {
  return frame::ProductCopyPaths(ids, SiteExtension(page));
}

// An id without a row is no error here: neither loop runs and the delete matches nothing.
// MemberDeleteCascade, by contrast, fails for a missing member.
void DeleteOffer(PageObject& page, const Variant& id) {
  const ado::ConnectionRef conn = PageConnection(page);
  const Variant key = id.Value();
  frame::DeleteWithRemovals(*conn, [&](frame::PendingRemovals& removals) {
    // The static pages, named from the row.
    {
      auto offer = std::make_shared<ado::Recordset>();
      offer->Open("select * from info where info_id=?", conn, ado::adOpenKeyset, ado::adLockReadOnly, {key});
      while (!offer->Eof()) {
        removals.Record(
            *conn, OfferStaticPages(
                       page, {(*offer)("sortid"), (*offer)("typeid"), (*offer)("typeid_2"), (*offer)("info_id")},
                       (*offer)("type")));
        offer->MoveNext();
      }
      offer->Close();
    }

    // The picture, through the page's rs.
    auto pictures = std::make_shared<ado::Recordset>();
    // Replaces whatever list rs held, so an offer must not be deleted while a list is still being
    // read through that field. The intakes run their batch delete before OpenList for this reason
    // too.
    page[f::rs] = Variant(vb::ObjectRef(pictures));
    pictures->Open("select picture from info where info_id=?", conn, ado::adOpenKeyset, ado::adLockReadOnly,
                   {key});
    if (!pictures->Eof()) {
      auto fs = CreateFileSystemObject();
      while (!pictures->Eof()) {
        const std::string picture = (*pictures)("picture").Text();
        // "nopicture.gif" is shared by every offer without a picture; a stored name with a
        // folder part or a wildcard names no picture of this offer.
        if (picture != kNoPicture && fso::IsSingleFileName(picture)) {
          // Joined without a separator, so newspic has to end in "/": "../../pic/" and "a.gif"
          // give "../../pic/a.gif". The picture name has been tested already; the test below
          // covers the folder, and its error leaves before the row is deleted.
          const std::string site_path = page[f::newspic].Text() + picture;
          if (!IsSitePath(site_path)) {
            throw vb::ScriptError(52, "Bad file name or number");
          }
          const std::string physical = frame::Server().MapPath(site_path);
          // DeleteFile raises for a missing file, so the test lets an offer whose picture is
          // already gone be deleted. Other failures are not passed over as in fso_DeleteFile: they
          // stop the delete.
          if (fs->FileExists(physical)) fs->DeleteFile(physical, true);
        }
        pictures->MoveNext();
      }
    }
    // Rs is released.
    pictures->Close();
    page[f::rs] = Variant::Nothing();

    // The row.
    constexpr std::string_view kDelete = "delete from info where info_id=?";
    if (Variant* sql = page.find_field("sql")) *sql = Variant(kDelete);
    // Comes last because both the static page names and the picture name are read from this row.
    conn->Execute(kDelete, {key});
  });
}

void DeleteProduct(PageObject& page, const Variant& id) {
  const ado::ConnectionRef conn = PageConnection(page);
  const Variant key = id.Value();
  frame::DeleteWithRemovals(*conn, [&](frame::PendingRemovals& removals) {
    auto product = std::make_shared<ado::Recordset>();
    product->Open("select * from productshow where id=?", conn, ado::adOpenKeyset, ado::adLockReadOnly, {key});
    // The page names need the row's ids, so they are read before the delete. Without a row nothing
    // is recorded and the delete below matches nothing.
    if (!product->Eof()) {
      removals.Record(*conn, ProductStaticPages(page, {(*product)("sortid"), (*product)("typeid"),
                                                       (*product)("typeid_2"), (*product)("id")}));
    }
    product->Close();
    conn->Execute("delete from productshow where id=?", {key});
  });
}

Variant WholeNumberId(const Variant& id) {
  const Variant v = id.Value();
  std::optional<int32_t> n;
  if (v.is_string()) {
    n = frame::WholeLong(v.as_string());
  } else if (v.is_number()) {
    const double d = vb::CDbl(v);
    // A fraction is refused, not rounded: a CLng of 12.5 would give 12 and delete another row.
    // 12.0 passes as 12; 3000000000 exceeds the Long range, leaves n empty and raises.
    if (d == std::floor(d) && d >= INT32_MIN && d <= INT32_MAX) n = static_cast<int32_t>(d);
  }
  if (!n) throw vb::ScriptError(vb::err::kTypeMismatch);
  return Variant(*n);
}

void DeleteRow(PageObject& page, std::string_view statement, const Variant& id, std::string_view failure_message) {
  try {
    // The id is converted inside the try, so a malformed one is reported like a failing statement.
    // The number of rows deleted is not looked at: an id that matches none counts as success.
    PageConnection(page)->Execute(statement, {WholeNumberId(id)});
  } catch (const vb::ScriptError& e) {
    // An abort ends the page on purpose and is no failed delete, so it passes without the message.
    if (frame::IsAbort(e)) throw;
    // resume_next keeps an error in the write from replacing the one being handled; the throw
    // below raises the original on.
    if (!failure_message.empty()) frame::resume_next([&] { Write(failure_message); });
    throw;
  } catch (...) {
    if (!failure_message.empty()) frame::resume_next([&] { Write(failure_message); });
    throw;
  }
}

frame::Helper DeleteAnnounce(std::function<void(PageObject&, const Variant& id)> cascade, std::string param) {
  return {
      "deleteannounce",
      {std::move(param)},
      [cascade = std::move(cascade)](PageObject& page, frame::HelperArgs& a, Variant&) { cascade(page, a[0]); }};
}

}  // namespace qv::pages::lists
