// Class10, "\admin\about\index.asp": the administrator's list of about-us entries, filtered by
// type and searched by title, 20 a page with the highest id first, and the batch delete of the
// ticked entries. Types 1 to 3 each need their own permission code; the rest need the login.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "admin/lists/category_lists.h"
#include "admin/lists/review_list.h"
#include "admin/lists/title_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;
namespace lf = lists::lf;

void ListIntake(PageObject& page);
void DeleteEntry(PageObject& page, const Variant& id);

const frame::Field rs1{"rs1"};
const frame::Field rs5{"rs5"};

// The type filter is the request value "action".
constexpr lists::NumberFilter kTypeFilter[] = {{.key = "action", .column = "typeid"}};

constexpr lists::ListQuery kQuery{
    .select = "select * from Qv_tarvoni_about",
    .number_filters = kTypeFilter,
    .search_column = "title",
    .order = "id desc",
};

constexpr lists::OptionList kTypeOptions{
    .query = "select * from Qv_tarvoni_about_class", .value_column = "id", .text_column = "type"};

constexpr std::string_view kRecommendMarks[] = {"tj"};

constexpr lists::TitleTable kTable{
    .id_column = "id",
    .edit_link = "edit.asp?id=",
    .title_link = "/about/about.asp?id=",  // the entry as the public site shows it
    .marks = kRecommendMarks,
    .pictures = false,
    .type_query = "select id,type from Qv_tarvoni_about_class where id=?",
    .type_id_column = "id",
    .type_link = "index.asp?action=",
};

const frame::PageClass kClass10{{
    .class_name = "Class10",
    .page_path = "\\admin\\about\\index.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, lf::keywords, lf::action, f::idlist,
                            f::idarr, f::i, f::log_id, lf::sql, f::rs, f::msg_per_page, f::totalrec, f::n,
                            f::currentPage, f::rowcount, rs1, rs5),
    .blocks = {{1, frame::AdminAccessCheckFor("Class10")},  // guard and login
               {2, frame::PagePrologue},
               {3, frame::EmptyBlock},
               {4, frame::PagePrologue},
               {6, ListIntake},                       // filter, its permission, batch delete, query
               {7, lists::WriteField(lf::keywords)},  // into the search box
               {8, lists::OptionsBlock(rs1, kTypeOptions)},
               {9, frame::EmptyBlock},
               {10, frame::PagingSetup},
               {11, lists::TitleTableBlock(rs5, kTable)},
               {12, lists::TitlePagerBlock("index.asp", "action")},
               {14, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeleteEntry), frame::helpers::kReplaceText, frame::helpers::kCheckStr,
                frame::helpers::kChkrequest, frame::helpers::kFormatDate, frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass10);

// The permission code a type filter needs, from the shared table of view codes; the type is
// compared as a number, so "01" and " 1 " are type 1.
std::optional<std::string_view> TypeCode(const Variant& filter) {
  const double type = vb::CDbl(filter);
  if (type != std::floor(type) || type < -2147483648.0 || type > 2147483647.0) return std::nullopt;
  return frame::FindAdminViewCode("Class10", std::to_string(static_cast<int32_t>(type)));
}

// Unlike the other titled lists, this one checks the filter and its permission before anything
// is deleted: an administrator without the type's code deletes nothing.
void ListIntake(PageObject& page) {
  lists::TakeSearchWord(page);
  lists::TakeNumber(page, lf::action.name(), lists::MissingNumber::NoFilter);
  if (!frame::IsBlank(page[lf::action])) {
    if (auto code = TypeCode(page[lf::action])) frame::RequireAdminPermission(page, *code);
  }
  frame::BatchDelete(page, {.failed_text = {}});  // a failed delete writes its own message
  lists::OpenList(page, kQuery);
}

// Deletes one entry. A failed delete says so and is logged, and the batch goes on.
void DeleteEntry(PageObject& page, const Variant& id) {
  lists::DeleteRow(page, "delete from Qv_tarvoni_about where id=?", id, lists::kDeleteFailedMessage);
}

}  // namespace
}  // namespace qv::pages
